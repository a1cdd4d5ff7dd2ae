/*
 * Builds one running app from an engine and its services, and gives callers the calls to start a
 * scene, script it and finish its saves. The constructor works in dependency order: data folder
 * and lock, engine, preferences, settings files, recognizer, network, microphone, then ads,
 * analytics and sharing. Later code mostly finds these services through the engine, and its
 * callbacks hold pointers into the app. The notes calls look up the scene's xmldata object each
 * time, so they need a loaded scene and do nothing or return a message or empty text when there is
 * none.
 */
#include "app/App.h"

#include <unistd.h>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "app/NotesSettings.h"
#include "app/RecognizerWords.h"
#include "app/ServiceSettings.h"
#include "app/SettingsFile.h"
#include "app/ShareSettings.h"
#include "app/SpeechSettings.h"
#include "app/UserDirs.h"
#include "core/Global.h"
#include "core/Lang.h"
#include "core/Register.h"
#include "notes/Register.h"
#include "notes/xmldata.h"
#include "platform/ads/AdNetwork.h"
#include "platform/ads/HouseAdNetwork.h"
#include "platform/analytics/AnalyticsUploader.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "platform/android/DesktopActivity.h"
#include "platform/android/ShareCommand.h"
#include "platform/android/SystemLanguage.h"
#include "platform/audio/FileMicrophone.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/NoMicrophone.h"
#include "platform/engine/PendingWork.h"
#include "platform/engine/WallClock.h"
#include "platform/files/DataFolder.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/SqlitePreferenceStore.h"
#include "screen/Register.h"
#include "services/Register.h"
#include "speech/LanguageCode.h"
#include "speech/Register.h"

namespace vn {

void RegisterAllBehaviours(platform::BehaviourRegistry& registry) {
  RegisterCoreBehaviours(registry);
  RegisterNotesBehaviours(registry);
  RegisterScreenBehaviours(registry);
  RegisterSpeechBehaviours(registry);
  RegisterServiceBehaviours(registry);
}

namespace {

// Gives an empty path when the link cannot be read. DefaultAssetsDir then tries
// "../share/voicenotes" relative to the current folder and skips its upward search.
std::filesystem::path ExecutableDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

int ParseInt(const std::string& text, const std::string& key) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so the end check is what refuses "12x".
  // A value too large for int arrives as an error code, and a leading space or plus sign is
  // refused too; "-5" passes.
  if (ec != std::errc() || ptr != end || text.empty())
    throw std::invalid_argument("preference " + key + " needs an integer, got \"" + text + "\"");
  return value;
}

}  // namespace

std::filesystem::path DefaultDataDir() {
  if (auto base = XdgBaseDir("XDG_DATA_HOME", ".local/share"); !base.empty())
    return base / "voicenotes";
  // Reached when XdgBaseDir gives no base folder; the data then goes under the current folder.
  return std::filesystem::current_path() / "voicenotes-data";
}

std::filesystem::path DefaultAssetsDir() {
  if (auto env = FromEnv("VOICENOTES_ASSETS"); !env.empty()) return env;
  const auto exeDir = ExecutableDir();
  std::error_code ec;
  // Installed: <prefix>/bin/voicenotes beside <prefix>/share/voicenotes.
  if (const auto installed = exeDir / "../share/voicenotes";
      std::filesystem::is_directory(installed / "scenes", ec))
    return installed.lexically_normal();
  // Build tree: the build folder holds a link to the source tree's assets, a few levels above
  // the programs and tests built in it.
  auto dir = exeDir;
  // Looks in at most four folders, the program's own first: for a program in /src/build/tests
  // these are /src/build/tests, /src/build, /src and /.
  for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
    if (std::filesystem::is_directory(dir / "voicenotes-assets" / "scenes", ec))
      return dir / "voicenotes-assets";
    // The root is its own parent, so without this the remaining rounds would look at it again.
    if (dir == dir.parent_path()) break;
  }
  // Nothing was found, so the installed location is returned without a check that it exists.
  return exeDir / "../share/voicenotes";
}

void ApplyPreference(platform::Engine& engine, const std::string& assignment) {
  const size_t eq = assignment.find('=');
  // Only the first '=' splits, so a value may hold more of them: "AdsLastShowTime=a=b" stores
  // "a=b". "=1" fails here for its empty key, while "snd=" gets through and is refused by
  // ParseInt.
  if (eq == std::string::npos || eq == 0)
    throw std::invalid_argument("--pref needs KEY=VALUE, got \"" + assignment + "\"");
  const std::string key = assignment.substr(0, eq);
  const std::string value = assignment.substr(eq + 1);
  const Global prefs(engine);
  // Called only from the two language branches, so the range check does not touch the other
  // integer preferences. Parsing comes first, which means "abc" is reported as not an integer
  // rather than as out of range.
  const auto language = [&] {
    const int number = ParseInt(value, key);
    if (!IsLanguageNumber(number))
      throw std::invalid_argument("preference " + key + " needs a language number from 0 to " +
                                  std::to_string(kLanguageCount) + ", got \"" + value + "\"");
    return number;
  };
  if (key == "LANGUAGE")
    prefs.LANGUAGE(language());
  else if (key == "LANGUAGE_TRUE")
    prefs.LANGUAGE_TRUE(language());
  else if (key == "FIRST_RUN")
    prefs.FIRST_RUN(ParseInt(value, key));
  else if (key == "snd")
    prefs.snd(ParseInt(value, key));
  else if (key == "total_request")
    prefs.total_request(ParseInt(value, key));
  else if (key == "AdsLastShowTime")
    prefs.AdsLastShowTime(value);
  else
    throw std::invalid_argument("unknown preference \"" + key + "\"");
}

App::App(const AppOptions& options) : options_(options) {
  if (options_.dataDir.empty()) options_.dataDir = DefaultDataDir();
  if (options_.assetsDir.empty()) options_.assetsDir = DefaultAssetsDir();
  // The engine is given the address of this registry below. The member is declared ahead of
  // engine_, so it also outlives it.
  RegisterAllBehaviours(registry_);

  auto folder = std::make_shared<platform::DataFolder>(options_.dataDir);
  // Failing to get the lock does not stop the app: lock_ stays null and the run goes on after the
  // warning.
  lock_ = DataFolderLock::TryAcquire(folder->path());
  if (!lock_) spdlog::warn("another voicenotes runs on {}", folder->path().string());
  engine_ = std::make_unique<platform::Engine>(
      platform::EngineOptions{options_.assetsDir / "scenes", &registry_});
  engine_->services().Set(folder);
  Global::Install(*engine_, std::make_shared<platform::SqlitePreferenceStore>(folder->path() /
                                                                              "prefs.sqlite3"));
  // Needs the preference store installed just above, since Global writes through the engine. A bad
  // assignment throws out of the constructor, so no app is built.
  for (const auto& assignment : options_.prefs) ApplyPreference(*engine_, assignment);
  // The settings files are read once, here, and each part goes where it is used.
  Settings settings = LoadSettings(options_.assetsDir / "config" / "voicenotes.toml");
  folder->UseNotesFolder(NotesFolderOf(folder->path(), settings.notesFolder));
  // Only the speech part is moved out; the services and the share command are still read from
  // settings further down. From here on the speech values must be taken from this shared object,
  // which the recognizer set-up may change before it becomes a service.
  auto speech = std::make_shared<SpeechSettings>(std::move(settings.speech));
  // Started before any scene, so its decoders have loaded by the first dictation.
  if (options_.offlineRecognizer) {
    OfflineRecognizer::Options recognizer;
    recognizer.wordsFile = folder->path() / "recognizer-words.txt";
    // May give null, in which case no poller is added and no words file is written. Any reason
    // left in `unavailable` is only logged.
    offline_ = UseOfflineRecognizerWithoutKey(*speech, recognizer);
    if (!speech->unavailable.empty()) spdlog::warn("{}", speech->unavailable);
    if (offline_) {
      // The speech client follows it; each frame notices a child that went away.
      engine_->services().Set<LocalRecognizer>(offline_);
      // A running child is looked at once a second, one that starts again every frame.
      engine_->AddPoller([offline = offline_.get()] { offline->Poll(); },
                         [offline = offline_.get(), &engine = *engine_] {
                           // Answers with the engine time of the next look: at 12.0 a running
                           // child is due again at 13.0. States other than these two ask for no
                           // further polls.
                           switch (offline->state()) {
                             case LocalRecognizer::State::Running:
                               return engine.time().time + 1.0f;
                             case LocalRecognizer::State::Restarting:
                               return platform::kDueNow;
                             default:
                               return platform::kNeverDue;
                           }
                         });
      // The child read the words written last run; these, of the notes as they are now, are
      // for its next start. On a thread: the notes file may be large.
      recognizerWords_ = WriteRecognizerWordsInBackground(folder->NotesFile("SaveData.xml"),
                                                          recognizer.wordsFile);
    }
  }
  engine_->services().Set(speech);
  platform::HttpClientOptions httpOptions;
  httpOptions.caBundle = speech->caFile;
  auto http = std::make_shared<platform::HttpClient>(std::move(httpOptions));
  platform::InstallHttpClient(*engine_, http);
  auto work = std::make_shared<platform::PendingWork>();
  // An empty string says that nothing is pending; with two transfers running the entry reads
  // "http: 2 transfer(s)".
  work->Add([client = http.get()] {
    return client->running() ? "http: " + std::to_string(client->running()) + " transfer(s)"
                             : std::string();
  });
  engine_->services().Set(work);
  if (options_.microphone.empty())
    UseMicrophone(std::make_shared<platform::NoMicrophone>());
  else
    UseMicrophone(platform::MakeFileMicrophone(options_.microphone));
  // Must come before the activity lookup below, because this call installs the desktop activity.
  InstallAdsAndAnalytics(*folder, settings.services);

  engine_->services().Set(std::make_shared<platform::SystemLanguageService>());
  engine_->services().Set<platform::FolderPicker>(folders_);
  // The recorder is the sink by default. It is kept even when a command replaces it, because the
  // `shares` script command reads from it.
  shares_ = std::make_shared<platform::ShareRecorder>();
  std::shared_ptr<platform::ShareSink> sink = shares_;
  if (!settings.shareCommand.empty()) {
    sink = std::make_shared<platform::ShareCommand>(std::move(settings.shareCommand));
    // Remembered so that UseShareSink leaves the configured command in place.
    shareCommand_ = true;
  }
  // Null when the installed activity is of another type; sharing is then left alone here and in
  // UseShareSink.
  activity_ = std::dynamic_pointer_cast<platform::DesktopActivity>(
      engine_->services().Get<platform::Activity>());
  if (activity_) activity_->SetShareSink(sink);
}

void App::InstallAdsAndAnalytics(const platform::DataFolder& folder,
                                 const ServiceSettings& settings) {
  auto& engine = *engine_;
  engine.services().Set<platform::WallClock>(std::make_shared<platform::SystemWallClock>());
  platform::InstallDesktopActivity(engine);

  engine.services().Set(std::make_shared<platform::AdsSettings>(settings.ads));
  if (settings.ads.network == "house") {
    platform::HouseAdOptions house;
    house.cardsDir = options_.assetsDir / "ads";
    house.loadSeconds = settings.ads.loadSeconds;
    // Works out the language at each call, so a change of preference shows without building the ad
    // network again.
    house.language = [&engine] {
      // "ru_RU" → "ru"; the cards fall back to English.
      const auto code = LanguageCodeAt(Global(engine).LANGUAGE() - 1);
      std::string name = code ? std::string(ToString(*code)) : "en";
      // Without an underscore, find gives npos and substr keeps the whole name.
      name = name.substr(0, name.find('_'));
      // tolower is undefined for negative values, which a plain char can hold, hence the cast to
      // unsigned char first.
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return name;
    };
    engine.services().Set<platform::AdNetwork>(
        std::make_shared<platform::HouseAdNetwork>(engine, std::move(house)));
  } else {
    engine.services().Set<platform::AdNetwork>(std::make_shared<platform::NoAdNetwork>());
  }

  platform::JsonLinesOptions analytics;
  analytics.file = folder.File("analytics.jsonl");
  // The clock is looked up at each call, so event times follow whatever clock the engine then
  // holds, including one moved by the script command `clock`.
  analytics.now = [&engine] { return platform::WallClockOf(engine)->Now(); };
  // With no endpoint there is no uploader, and events stay in the local file.
  if (!settings.analytics.endpoint.empty()) {
    platform::UploadOptions upload;
    upload.endpoint = settings.analytics.endpoint;
    upload.outbox = folder.File("analytics.outbox.jsonl");
    auto uploader = std::make_shared<platform::AnalyticsUploader>(std::move(upload));
    // The uploader is owned jointly by this callback and the two poller callbacks; no member of
    // the app holds it.
    analytics.written = [uploader](const std::string& line) { uploader->Add(line); };
    engine.AddPoller(
        [uploader, &engine] {
          // The client is fetched at each poll, and a poll without one does nothing.
          if (auto http = engine.services().Get<platform::HttpClient>())
            uploader->Poll(*http, engine.time().time);
        },
        [uploader] { return uploader->NextDue(); });
  }
  // One object serves both kinds of analytics, so app events and ad events end up in the same
  // file.
  auto local = std::make_shared<platform::JsonLinesAnalytics>(std::move(analytics));
  platform::EventAnalytics::Install(engine, local);
  platform::AdAnalytics::Install(engine, local);
}

App::~App() {
  // Members are destroyed in reverse order of declaration, which would take the activity, share
  // recorder and folder picker away before the engine. Resetting it first lets its teardown still
  // use them.
  engine_.reset();
}

void App::UseMicrophone(std::shared_ptr<platform::Microphone> microphone) {
  // Zero means that no microphone has been installed yet. The old poller goes first, or the engine
  // would go on polling the replaced microphone beside the new one.
  if (microphonePoller_) engine_->RemovePoller(microphonePoller_);
  microphonePoller_ = platform::InstallMicrophone(*engine_, std::move(microphone));
}

void App::Start(const std::string& scene) {
  engine_->scenes().LoadScene(scene);
  engine_->RunFrame(ScriptRunner::kFrame);
  // The merge base may still be being written: nothing that follows needs it yet.
  if (auto* notesFile = engine_->FindObjectOfType<xmldata>()) notesFile->WaitForNotesFile();
}

void App::WaitForSaves() {
  if (auto* notesFile = engine_->FindObjectOfType<xmldata>()) notesFile->WaitForSaves();
}

std::string App::SaveFailure() {
  // A save still under way has no result yet, so asking before the wait could miss its failure.
  WaitForSaves();
  auto* notesFile = engine_->FindObjectOfType<xmldata>();
  return notesFile ? notesFile->SaveFailure() : std::string();
}

std::string App::ReadOnlyReason() {
  auto* notesFile = engine_->FindObjectOfType<xmldata>();
  return notesFile ? notesFile->ReadOnlyReason() : std::string();
}

std::string App::SaveCopyTo(const std::filesystem::path& file) {
  auto* notesFile = engine_->FindObjectOfType<xmldata>();
  if (!notesFile) return "there are no notes in this scene";
  auto result = notesFile->SaveCopyTo(file);
  return result ? std::string() : result.error;
}

// A failed save turns status 0 into 1 but keeps a script's own failure: 2 stays 2. The read-only
// reason is printed only when no save failed, and it leaves the status as it is.
int App::ExitStatus(int status, std::ostream& err) {
  if (const std::string failure = SaveFailure(); !failure.empty()) {
    err << "voicenotes: the notes are not saved: " << failure << '\n';
    return status == 0 ? 1 : status;
  }
  if (const std::string reason = ReadOnlyReason(); !reason.empty())
    err << "voicenotes: " << reason << '\n';
  return status;
}

// The commands capture this app, and `shares` also captures `out` by reference, so both must
// outlive the runner.
std::unique_ptr<ScriptRunner> App::MakeRunner(std::ostream& out) {
  auto runner = std::make_unique<ScriptRunner>(*engine_, out);
  runner->SetPrefsSource([this] { return Prefs(); });
  // Scripted time: the wall clock follows the frames the script steps, and `clock` moves it.
  platform::FollowEngineTime(*engine_);
  runner->AddCommand("clock", [this](std::string_view args) {
    double seconds = 0;
    const std::string text(args);
    size_t used = 0;
    try {
      seconds = std::stod(text, &used);
    } catch (const std::exception&) {
      // Makes the length check below fail for text that is no number at all.
      used = 0;
    }
    // "3x" is refused because only one of its two characters was used, and "inf" because stod
    // accepts it as a number. The bound keeps the conversion in range: a 64-bit count of
    // nanoseconds holds about 9.2e9 seconds. Negative shifts are allowed.
    if (text.empty() || used != text.size() || !std::isfinite(seconds) || std::abs(seconds) > 1e9)
      throw ScriptError("clock needs a number of seconds, got \"" + text + "\"");
    platform::WallClockOf(*engine_)->Shift(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(seconds)));
  });
  runner->SetBackgroundWait([this] { WaitForSaves(); });
  runner->AddCommand("mic", [this](std::string_view args) {
    const std::filesystem::path wav{std::string(args)};
    std::error_code ec;
    // The error code form gives false for a path that cannot be examined, so that too is reported
    // as a script error.
    if (args.empty() || !std::filesystem::is_regular_file(wav, ec))
      throw ScriptError("mic needs a WAV file, got " + QuoteInput(args));
    UseMicrophone(platform::MakeFileMicrophone(wav));
  });
  runner->AddCommand("export", [this](std::string_view args) {
    if (args.empty()) throw ScriptError("export needs the folder to export into");
    folders_->SetExport(std::filesystem::path(std::string(args)));
  });
  runner->AddCommand("import", [this](std::string_view args) {
    if (args.empty()) throw ScriptError("import needs the folder or file to import from");
    folders_->SetImport(std::filesystem::path(std::string(args)));
  });
  runner->AddCommand("shares", [this, &out](std::string_view) {
    // Prints only what reached the recorder, so nothing appears while a share command or a
    // window's sheet is the sink. dump() escapes line breaks, which keeps each share on one line.
    for (const auto& shared : shares_->TakeNew())
      out << nlohmann::json{{"subject", shared.subject}, {"text", shared.text}}.dump() << '\n';
  });
  return runner;
}

void App::UseShareSink(std::shared_ptr<platform::ShareSink> sink) {
  if (shareCommand_ || !activity_) return;
  // A null sink puts the recorder back.
  activity_->SetShareSink(sink ? std::move(sink) : shares_);
}

nlohmann::json App::Prefs() const {
  const Global prefs(*engine_);
  // These are the same six keys that ApplyPreference accepts, so a new preference needs an entry
  // in both.
  return {{"LANGUAGE", prefs.LANGUAGE()},           {"LANGUAGE_TRUE", prefs.LANGUAGE_TRUE()},
          {"FIRST_RUN", prefs.FIRST_RUN()},         {"snd", prefs.snd()},
          {"total_request", prefs.total_request()}, {"AdsLastShowTime", prefs.AdsLastShowTime()}};
}

}  // namespace vn
