#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <nlohmann/json.hpp>

#include "SoundServer.h"
#include "app/App.h"
#include "net/LoopbackPeer.h"
#include "notes/NotesTestSupport.h"
#include "notes/NotesXmlReader.h"
#include "platform/ads/AdNetwork.h"
#include "platform/audio/NoMicrophone.h"
#include "platform/audio/WavFile.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "player/CanvasLayout.h"
#include "player/QtMicrophone.h"
#include "player/SceneView.h"
#include "speech/SpeechSettings.h"
#include "speech/SpeechTestSupport.h"
#include "speechd/SpeechClips.h"

namespace vn::test {
namespace {

constexpr const char* kField =
    "Main/Canvas/Msg/wndSucc/Scroll View/Viewport/Content/TMPInputFieldTxt";

// The desktop microphone narrowed to the sound server's FIFO, so the recorder's first device is
// the one the test speaks into whatever else the server lists.
class FifoMicrophone : public platform::Microphone {
 public:
  FifoMicrophone() : device_(FifoDevice(qt_)) {}
  const std::string& device() const { return device_; }

  std::vector<std::string> devices() const override { return {device_}; }
  std::shared_ptr<platform::AudioClip> Start(const std::string&, bool loop, int lengthSec,
                                             int frequency) override {
    return qt_.Start(device_, loop, lengthSec, frequency);
  }
  int GetPosition(const std::string&) const override { return qt_.GetPosition(device_); }
  bool IsRecording(const std::string&) const override { return qt_.IsRecording(device_); }
  void End(const std::string&) override { qt_.End(device_); }
  bool HasUserAuthorizedPermission() const override { return true; }
  void RequestUserPermission() override {}
  void Poll(float time) override { qt_.Poll(time); }

 private:
  player::QtMicrophone qt_;
  std::string device_;
};

// Speech from espeak-ng as 16 kHz mono 16-bit samples; empty when the tools are missing.
std::vector<qint16> SpokenWords(const std::filesystem::path& dir, const std::string& words) {
  const auto raw = dir / "raw.wav", speech = dir / "speech.wav";
  const std::string command = "espeak-ng -v en-us -s 150 -w '" + raw.string() + "' '" + words +
                              "' && sox -R '" + raw.string() + "' -r 16000 -c 1 -b 16 '" +
                              speech.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::vector<qint16> samples;
  for (float v : platform::ReadWav(speech).samples)
    samples.push_back(static_cast<qint16>(v * 32768.0f));
  return samples;
}

// The notes screen of the real app in the real window, its microphone the sound server's FIFO.
// Frames run at the pace of the clock, as the window's own timer would run them.
class WindowRun {
 public:
  // `offline`: no service key, so the app dictates with its own offline recognizer; otherwise
  // the speech settings point at `peer`.
  // `microphone` false: the desktop lists none.
  WindowRun(const std::filesystem::path& dir, bool offline,
            testing_support::LoopbackPeer* peer = nullptr, bool microphone = true)
      : app_(Options(dir, offline)), view_(app_.engine(), app_.options().assetsDir) {
    if (peer)
      app_.engine().services().Set(
          std::make_shared<SpeechSettings>(testing_support::TestSettings(peer->base())));
    if (microphone)
      app_.UseMicrophone(microphone_);
    else
      app_.UseMicrophone(std::make_shared<platform::NoMicrophone>());
    // An interstitial over the window would take the clicks meant for the recording window.
    app_.engine().services().Set<platform::AdNetwork>(std::make_shared<platform::NoAdNetwork>());
    app_.Start("31-05-18");
    view_.resize(540, 960);
    view_.show();
    shown_ = QTest::qWaitForWindowExposed(&view_);
    view_.Refresh();
  }

  bool ready() const { return shown_ && !microphone_->device().empty(); }
  App& app() { return app_; }
  player::SceneView& view() { return view_; }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      view_.Step(1.0f / 60.0f);
      QCoreApplication::processEvents();
      QThread::msleep(16);
    }
  }
  void Click(const std::string& path) {
    platform::GameObject* object = app_.engine().FindPath(path);
    ASSERT_NE(object, nullptr) << path;
    const QRectF* rect = view_.layout().RectOf(object);
    ASSERT_NE(rect, nullptr) << path << " is not shown";
    QTest::mouseClick(&view_, Qt::LeftButton, {}, rect->center().toPoint());
    Frames(2);
  }
  std::string Field() {
    return app_.engine().FindPath(kField)->GetComponent<platform::InputField>()->text();
  }
  // Speaks `speech` into the microphone as it would be said, 20 ms at a time, with frames
  // running meanwhile; false when the sound server did not take it all.
  bool Speak(const std::vector<qint16>& speech) {
    bool fed = true;
    std::thread speaker([&] {
      for (size_t at = 0; at < speech.size(); at += 320) {
        const auto end = speech.begin() + static_cast<long>(std::min(at + 320, speech.size()));
        fed = Feed(SoundServer::instance->fifo(), {speech.begin() + static_cast<long>(at), end}) &&
              fed;
        QThread::msleep(20);
      }
    });
    Frames(static_cast<int>(speech.size() * 60 / 16000) + 30);
    speaker.join();
    return fed;
  }
  // Frames until the note text is no longer empty, at most `ms` milliseconds.
  void FramesUntilText(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (Field().empty() && clock.elapsed() < ms) Frames(1);
  }
  // The saved note's text once the notes file is on disk.
  std::string SavedText(const std::filesystem::path& dir) {
    Click("Main/Canvas/Msg/wndSucc/btn_create");
    EXPECT_FALSE(app_.engine().FindPath("Main/Canvas/Msg/wndSucc")->activeSelf());
    app_.WaitForSaves();
    const NotesData saved = ReadNotesXml(Bytes(dir / "data" / "SaveData.xml"));
    return std::string(*(*(*saved._Cat)[0]._Note).back().fulltext);
  }

 private:
  static AppOptions Options(const std::filesystem::path& dir, bool offline) {
    AppOptions options{dir / "data", {}, {"LANGUAGE=2"}};
    options.offlineRecognizer = offline;
    return options;
  }

  std::shared_ptr<FifoMicrophone> microphone_ = std::make_shared<FifoMicrophone>();
  App app_;
  player::SceneView view_;
  bool shown_ = false;
};

// 16 kHz mono 16-bit samples of a WAV file.
std::vector<qint16> Samples(const std::filesystem::path& wav) {
  std::vector<qint16> samples;
  for (float v : platform::ReadWav(wav).samples)
    samples.push_back(static_cast<qint16>(v * 32768.0f));
  return samples;
}

TEST(DictationWindow, ASpokenNoteGoesFromTheMicrophoneThroughTheServiceIntoTheNotesFile) {
  if (!SoundServer::instance || !SoundServer::instance->running())
    GTEST_SKIP() << "needs the pulseaudio sound server";
  TempDir dir;
  const auto speech = SpokenWords(dir.path(), "please call the dentist");
  if (speech.empty()) GTEST_SKIP() << "needs espeak-ng and sox";
  testing_support::LoopbackPeer peer;
  peer.Script("/v1/speech:recognize",
              {200, R"({"results":[{"alternatives":[{"transcript":"please call the dentist",)"
                    R"("confidence":0.93}]}]})"});
  WindowRun w(dir.path(), false, &peer);
  ASSERT_TRUE(w.ready()) << "the FIFO source is not listed, or the window did not show";

  w.Click("Main/Canvas/CatList/CatView/CatPar/Cat1/0000Category");
  w.Click("Main/Canvas/NotesList/btnAddNote");
  w.Click("Main/Canvas/Msg/wndSucc/btn_again");
  // The capture stream connects to the server in the background; what comes before is not heard.
  w.Frames(30);
  ASSERT_TRUE(w.Speak(speech));
  w.Click("Main/Canvas/Msg/wndSucc/btn_send");
  w.FramesUntilText(10000);
  EXPECT_EQ(w.Field(), "please call the dentist");

  // The service heard the recording: most of what was spoken, not silence.
  const auto requests = peer.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto wav = testing_support::DecodeBase64(
      nlohmann::json::parse(requests[0].body)["audio"]["content"].get<std::string>());
  ASSERT_GT(wav.size(), 44u);
  const size_t heard = (wav.size() - 44) / 2;
  EXPECT_GT(heard, speech.size() * 8 / 10);
  int loud = 0;
  for (size_t i = 44; i + 1 < wav.size(); i += 2)
    loud += std::abs(static_cast<int16_t>(wav[i] | (wav[i + 1] << 8))) > 1000;
  EXPECT_GT(loud, 1000);

  EXPECT_EQ(w.SavedText(dir.path()), "please call the dentist");
  const NotesData saved = ReadNotesXml(Bytes(dir.path() / "data" / "SaveData.xml"));
  EXPECT_EQ((*(*saved._Cat)[0]._Note).back().shorttext, "please call the dent");
}

// In the real window nothing is ever waited for when nothing was recorded: Stop before Start,
// Back and the close button send and count nothing and leave nothing spinning; with no
// microphone, Start and the error window's repeat button only say so again.
TEST(DictationWindow, NothingWaitsWhenNothingWasRecorded) {
  if (!SoundServer::instance || !SoundServer::instance->running())
    GTEST_SKIP() << "needs the pulseaudio sound server";
  for (const bool microphone : {true, false}) {
    SCOPED_TRACE(microphone ? "with the sound server's microphone" : "with no microphone");
    TempDir dir;
    testing_support::LoopbackPeer peer;
    peer.Script("/v1/speech:recognize",
                {200, R"({"results":[{"alternatives":[{"transcript":"x"}]}]})"});
    WindowRun w(dir.path(), false, &peer, microphone);
    platform::Engine& engine = w.app().engine();
    auto shown = [&](const char* path) { return engine.FindPath(path)->activeInHierarchy(); };
    auto strip = [&] {
      return engine.FindPath("Main/Canvas/Msg/wndSucc/RecordState")
          ->GetComponent<platform::Image>()
          ->sprite;
    };
    if (!microphone) w.Click("Main/Canvas/Msg/wndError/Loading/btn_close");
    w.Click("Main/Canvas/CatList/CatView/CatPar/Cat1/0000Category");
    w.Click("Main/Canvas/NotesList/btnAddNote");
    if (!microphone) {
      w.Click("Main/Canvas/Msg/wndSucc/btn_again");
      EXPECT_TRUE(shown("Main/Canvas/Msg/wndError"));
      w.Click("Main/Canvas/Msg/wndError/Loading/btn_repeat");
      EXPECT_TRUE(shown("Main/Canvas/Msg/wndError")) << "the repeat button says so again";
      w.Click("Main/Canvas/Msg/wndError/Loading/btn_close");
    }
    w.Click("Main/Canvas/Msg/wndSucc/btn_send");  // disabled: the click does nothing
    EXPECT_EQ(strip(), "green_line");
    EXPECT_FALSE(shown("Main/Canvas/Msg/wndSucc/loading"));
    EXPECT_TRUE(engine.FindPath("Main/Canvas/Msg/wndSucc/btn_again")
                    ->GetComponent<platform::Button>()
                    ->interactable);
    QTest::keyClick(&w.view(), Qt::Key_Escape);
    w.Frames(30);
    EXPECT_FALSE(shown("Main/Canvas/Msg/wndSucc"));
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_EQ(w.app().Prefs()["total_request"], 0);
  }
}

// No service key anywhere: the app's own offline recognizer hears the microphone, once with
// start and stop, once hands-free.
class NoKey {
 public:
  NoKey() {
    ::unsetenv("VOICENOTES_SPEECH_API_KEY");
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    // A test program does not sit beside the recognizer as the app does.
    ::setenv("VOICENOTES_SPEECHD", VN_SPEECHD_PATH, 1);
  }
  ~NoKey() {
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("VOICENOTES_SPEECHD");
  }
  NoKey(const NoKey&) = delete;
  NoKey& operator=(const NoKey&) = delete;

 private:
  TempDir config_;
};

TEST(DictationWindow, WithNoKeyTheOfflineRecognizerWritesTheSpokenNote) {
  if (!SoundServer::instance || !SoundServer::instance->running())
    GTEST_SKIP() << "needs the pulseaudio sound server";
  NoKey noKey;
  TempDir dir;
  testing_support::SpeechClips clips;
  const auto speech = Samples(clips.Flite("please call the dentist"));
  for (bool handsFree : {false, true}) {
    SCOPED_TRACE(handsFree ? "hands-free" : "start and stop");
    std::filesystem::remove_all(dir.path() / "data");
    WindowRun w(dir.path(), true);
    ASSERT_TRUE(w.ready()) << "the FIFO source is not listed, or the window did not show";
    const auto settings = w.app().engine().services().Get<SpeechSettings>();
    ASSERT_TRUE(settings->offline) << settings->unavailable;

    w.Click("Main/Canvas/CatList/CatView/CatPar/Cat1/0000Category");
    w.Click("Main/Canvas/NotesList/btnAddNote");
    w.Click(handsFree ? "Main/Canvas/Msg/wndSucc/HandsFree" : "Main/Canvas/Msg/wndSucc/btn_again");
    w.Frames(30);
    if (handsFree) {
      // Speech, then a pause: the phrase ends 5 s after the speech began and goes by itself.
      std::vector<qint16> phrase = speech;
      phrase.resize(speech.size() + size_t{16000} * 2, 0);
      ASSERT_TRUE(w.Speak(phrase));
    } else {
      ASSERT_TRUE(w.Speak(speech));
      w.Click("Main/Canvas/Msg/wndSucc/btn_send");
    }
    w.FramesUntilText(20000);
    EXPECT_TRUE(w.Field().starts_with("Please call the dentist.")) << w.Field();
    EXPECT_FALSE(w.Field().ends_with("Detected alternative: ")) << "a label with no guess after it";
    EXPECT_TRUE(w.SavedText(dir.path()).starts_with("Please call the dentist."));
  }
}

}  // namespace
}  // namespace vn::test
