/*
 * Dictates synthesized speech through the real offline recognizer, a separate process, and checks
 * the words that come back. Some tests hand a clip straight to the speech client with Dictate;
 * others play user scripts against the screen, and one runs the command-line program. The last
 * ones kill the recognizer process and follow its restarts through RecognizerRestartingEvent. The
 * environment variables set in SetUp must be in place before an App is built or a program started,
 * and frames must keep running for results to arrive.
 */
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/OfflineRecognizer.h"
#include "notes/NotesXmlReader.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/WavFile.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/InputField.h"
#include "speech/LocalRecognizer.h"
#include "speech/SpeechSettings.h"
#include "speech/SpeechTestSupport.h"
#include "speech/VoxClient.h"
#include "speechd/SpeechClips.h"

namespace vn::test {
namespace {

// No service key anywhere: not in the environment, not in a user settings file.
class NoServiceKey : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("VOICENOTES_SPEECH_API_KEY");
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    // A test program does not sit beside the recognizer as the app does.
    ::setenv("VOICENOTES_SPEECHD", VN_SPEECHD_PATH, 1);
  }
  // The variables are removed, not set back to what they were before the test.
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("VOICENOTES_SPEECHD");
  }

  // Sends `wav` through the app's speech client and runs frames until the outcome.
  static std::string Dictate(App& app, const std::filesystem::path& wav) {
    const platform::WavAudio audio = platform::ReadWav(wav);
    auto clip = platform::AudioClip::Create("RecordedVoice", static_cast<int>(audio.samples.size()),
                                            1, audio.sampleRate);
    clip->SetData(audio.samples, 0);
    VoxClient* client = VoxClient::Instance(app.engine());
    // Empty means still waiting, so a response without results is turned into "(no results)" to
    // end the loop below.
    std::string outcome;
    client->RecognitionSuccessEvent.Subscribe([&](const RecognitionResponse& r, long) {
      outcome = r.results.empty() ? "(no results)" : r.results[0].alternatives[0].transcript;
    });
    client->LongRecognitionSuccessEvent.Subscribe([&](const OperationResponse& r, long) {
      // A long recognition may come in several results. Their first alternatives are joined with a
      // space, and the "long: " prefix shows the caller which event brought them.
      std::string words;
      for (const auto& result : r.response.results)
        if (!result.alternatives.empty())
          words += (words.empty() ? "" : " ") + result.alternatives[0].transcript;
      outcome = "long: " + (words.empty() ? "(no results)" : words);
    });
    client->NetworkRequestFailedEvent.Subscribe(
        [&](const std::string& message, long) { outcome = "failed: " + message; });
    // Hands over the clip as a finished recording, without the microphone or the screen.
    client->FinishedRecordEventHandler(clip);
    // After 90 seconds the outcome is returned empty, which the callers' comparisons then report
    // as a failure.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (outcome.empty() && std::chrono::steady_clock::now() < until) {
      app.engine().RunFrame(1.0f / 60.0f);
      // The recognizer works in real time in its own process, so frames alternate with short real
      // pauses instead of spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return outcome;
  }

  // Asks for the offline recognizer on a fresh data folder; whether it is used still depends on
  // the service key and on the program being there.
  AppOptions Options() const {
    AppOptions options;
    options.dataDir = data_.path();
    options.offlineRecognizer = true;
    return options;
  }

  TempDir config_;
  TempDir data_;
  testing_support::SpeechClips clips_;
};

TEST_F(NoServiceKey, TheAppDictatesWithItsOwnOfflineRecognizer) {
  App app(Options());
  const auto settings = app.engine().services().Get<SpeechSettings>();
  ASSERT_TRUE(settings->offline) << settings->unavailable;
  EXPECT_TRUE(settings->baseUrl.starts_with("http://127.0.0.1:")) << settings->baseUrl;
  // SetUp left no service key, so the key found here belongs with the local address above.
  EXPECT_FALSE(settings->apiKey.empty());
  EXPECT_EQ(RecognizerInUse(*settings), "Offline recognition on this device (English)");
  EXPECT_EQ(Dictate(app, clips_.Flite("please call the dentist")), "Please call the dentist.");
}

TEST_F(NoServiceKey, WithoutTheRecognizerADictationFailsWithAClearMessageAndTheAppGoesOn) {
  ::setenv("VOICENOTES_SPEECHD", (data_.path() / "not-installed").c_str(), 1);
  // A missing recognizer program must not keep the app from being built; it shows only in the
  // settings and in the failed dictation.
  App app(Options());
  const auto settings = app.engine().services().Get<SpeechSettings>();
  EXPECT_FALSE(settings->offline);
  EXPECT_EQ(RecognizerInUse(*settings), "Offline recognition (not running)");
  const std::string outcome = Dictate(app, clips_.Flite("please call the dentist"));
  EXPECT_TRUE(outcome.starts_with("failed: Offline recognition is not installed")) << outcome;
  EXPECT_NE(outcome.find("speech service key"), std::string::npos) << outcome;
  app.Start("31-05-18");  // still usable
}

TEST_F(NoServiceKey, AServiceKeyLeavesTheCloudServiceInUse) {
  ::setenv("VOICENOTES_SPEECH_API_KEY", "a-cloud-key", 1);
  // The options still ask for the offline recognizer; the service key takes precedence over them.
  App app(Options());
  const auto settings = app.engine().services().Get<SpeechSettings>();
  EXPECT_FALSE(settings->offline);
  EXPECT_EQ(settings->apiKey, "a-cloud-key");
  EXPECT_EQ(RecognizerInUse(*settings), "Speech service at https://speech.googleapis.com");
  ::unsetenv("VOICENOTES_SPEECH_API_KEY");
}

TEST_F(NoServiceKey, TheRecognizeCommandUsesTheOfflineRecognizer) {
  // The shell started by popen inherits the variables from SetUp, so the command finds the
  // recognizer and no key. The quotes keep paths with spaces in one piece.
  const std::string command = std::string("'") + VN_VOICENOTES_PATH + "' recognize '" +
                              clips_.Flite("buy milk and bread after work").string() + "'";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, out) != nullptr;
  // Closed before the ASSERT on `got`, so the child is waited for even when it printed nothing. A
  // result of 0 means it exited with status 0.
  EXPECT_EQ(::pclose(out), 0);
  ASSERT_TRUE(got);
  EXPECT_STREQ(line, "Buy milk and bread after work.\n");
}

TEST_F(NoServiceKey, ASpokenNoteIsRecognizedOfflineAndSaved) {
  const auto speech = clips_.Flite("please call the dentist");
  AppOptions options = Options();
  options.prefs = {"LANGUAGE=2"};  // English interface and recognition language
  App app(options);
  app.Start("31-05-18");
  std::ostringstream out;
  auto runner = app.MakeRunner(out);
  // The script opens a category, starts a new note, feeds the clip in as the microphone, and waits
  // 2 seconds for the speech before btn_send ends the take. "settle 60" then leaves time for the
  // recognition.
  std::istringstream script(
      "tap 0000Category\n"
      "tap btnAddNote\n"
      "mic " +
      speech.string() +
      "\n"
      "tap btn_again\n"
      "wait 2\n"
      "tap btn_send\n"
      "settle 60\n");
  std::ostringstream err;
  ASSERT_EQ(runner->Run(script, err), 0) << err.str();
  const auto* field = app.engine()
                          .FindPath(
                              "Main/Canvas/Msg/wndSucc/Scroll View/Viewport/Content/"
                              "TMPInputFieldTxt")
                          ->GetComponent<platform::InputField>();
  EXPECT_TRUE(field->text().starts_with("Please call the dentist.")) << field->text();

  std::istringstream save("tap btn_create\n");
  ASSERT_EQ(runner->Run(save, err), 0) << err.str();
  // Saving goes on in the background, so the file is read only after the pending saves are done.
  app.WaitForSaves();
  const std::string file = Bytes(data_.path() / "SaveData.xml");
  EXPECT_NE(file.find("Please call the dentist."), std::string::npos);
}

// Dictation reads as writing: marks said aloud become marks, sentences get their capitals and
// end marks, and the paragraph break survives into the saved note.
TEST_F(NoServiceKey, SpokenMarksAndAParagraphBreakLandInTheNoteAsWrittenText) {
  // The spoken "period" becomes ".", "new paragraph" an empty line, and "exclamation mark" a "!"
  // that takes the place of the final full stop. The word after the break gets its capital.
  const auto speech = clips_.Flite(
      "please call the dentist period new paragraph buy milk and bread after work exclamation "
      "mark");
  AppOptions options = Options();
  options.prefs = {"LANGUAGE=2"};
  App app(options);
  app.Start("31-05-18");
  std::ostringstream out;
  auto runner = app.MakeRunner(out);
  std::istringstream script("tap 0000Category\ntap btnAddNote\nmic " + speech.string() +
                            "\ntap btn_again\nwait 6\ntap btn_send\nsettle 60\ntap btn_create\n");
  std::ostringstream err;
  ASSERT_EQ(runner->Run(script, err), 0) << err.str();
  app.WaitForSaves();
  const NotesData saved = ReadNotesXml(Bytes(data_.path() / "SaveData.xml"));
  // Checks each pointer and the list before the next line goes through them. The new note is the
  // last one, behind the default notes of the first start.
  ASSERT_TRUE(saved._Cat && (*saved._Cat)[0]._Note && !(*saved._Cat)[0]._Note->empty());
  EXPECT_EQ(std::string(*(*saved._Cat)[0]._Note->back().fulltext),
            "Please call the dentist.\n\nBuy milk and bread after work!");
}

TEST_F(NoServiceKey, ATakeOverAMinuteIsRecognizedWholeAsALongRunningRecognition) {
  App app(Options());
  // Words at the start and after the first minute: none may be lost at the plain limit.
  const auto take = clips_.Join({clips_.Flite("please call the dentist"), clips_.Silence(60),
                                 clips_.Flite("buy milk and bread after work")});
  // The 60 seconds of silence alone fill the first minute, so the speech on both sides makes the
  // take longer than that. The "long: " in the outcome proves that it took the long-running way.
  const std::string outcome = Dictate(app, take);
  EXPECT_EQ(outcome, "long: Please call the dentist. Buy milk and bread after work.");
}

// The recognizer is killed as a user may meet it: during a take and between takes. The take in
// flight is held while it restarts and its words still arrive; later takes go to the new one.
TEST_F(NoServiceKey, AKilledRecognizerIsRestartedAndTheTakeInFlightStillArrives) {
  AppOptions options = Options();
  options.prefs = {"LANGUAGE=2"};
  App app(options);
  app.Start("31-05-18");
  // The service is registered under its interface; the cast gives access to pid(), which the test
  // needs for its kills.
  const auto recognizer =
      std::dynamic_pointer_cast<OfflineRecognizer>(app.engine().services().Get<LocalRecognizer>());
  ASSERT_NE(recognizer, nullptr);
  // Collects the restart events in order: true when a restart begins, false when it is over. Each
  // kill below must add exactly one such pair.
  std::vector<bool> restarting;
  VoxClient::_Instance(app.engine())->RecognizerRestartingEvent.Subscribe([&](bool r) {
    restarting.push_back(r);
  });
  std::ostringstream out;
  auto runner = app.MakeRunner(out);
  auto run = [&](const std::string& lines) {
    std::istringstream script(lines);
    std::ostringstream err;
    EXPECT_EQ(runner->Run(script, err), 0) << err.str();
  };
  // Looks the field up anew on each call. Takes add to its text, so later checks see the words of
  // earlier ones as well.
  auto field = [&] {
    return app.engine()
        .FindPath("Main/Canvas/Msg/wndSucc/Scroll View/Viewport/Content/TMPInputFieldTxt")
        ->GetComponent<platform::InputField>()
        ->text();
  };
  auto take = [&](const std::filesystem::path& speech, int seconds) {
    run("mic " + speech.string() + "\ntap btn_again\nwait " + std::to_string(seconds) +
        "\ntap btn_send\n");
  };

  run("tap 0000Category\ntap btnAddNote\n");
  const pid_t first = recognizer->pid();
  // Long enough that the kill comes while it decodes (about a second here).
  take(clips_.Join({clips_.Flite("please call the dentist"),
                    clips_.Flite("the meeting is moved to thursday afternoon")}),
       6);
  // The pause and the frame give the request time to reach the recognizer and its decoding time to
  // begin, so that the kill hits a take in flight.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  run("frames 1\n");
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  run("settle 60\n");
  // The two clips are joined without silence, so they are heard as one sentence with one full
  // stop.
  EXPECT_NE(field().find("Please call the dentist the meeting is moved to Thursday afternoon."),
            std::string::npos)
      << field();
  EXPECT_EQ(restarting, (std::vector<bool>{true, false}));
  const pid_t second = recognizer->pid();
  EXPECT_NE(second, first);
  EXPECT_EQ(recognizer->state(), LocalRecognizer::State::Running);

  // This time no take is under way. The next one must still reach a process that is neither the
  // first nor the second.
  ASSERT_EQ(::kill(second, SIGKILL), 0);
  run("frames 2\n");
  take(clips_.Flite("buy milk and bread after work"), 3);
  run("settle 60\n");
  EXPECT_NE(field().find("Buy milk and bread after work."), std::string::npos) << field();
  EXPECT_NE(recognizer->pid(), second);

  take(clips_.Flite("please call the dentist"), 3);
  run("settle 60\n");
  // No kill came before this take, so its words follow the last ones and the list of restarts has
  // not grown.
  EXPECT_TRUE(field().ends_with("after work. Please call the dentist.")) << field();
  EXPECT_EQ(restarting, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(field().find("failed"), std::string::npos) << field();
}

// When the restarts give up, the held take fails with a sentence saying so; the next take tries
// again from the start.
TEST_F(NoServiceKey, ARecognizerThatCannotBeRestartedFailsTheHeldTakeInWords) {
  const auto marker = data_.path() / "broken";
  const auto wrapper = data_.path() / "speechd.sh";
  {
    std::ofstream script(wrapper);
    // While the marker file exists the script exits with code 3; otherwise it becomes the
    // recognizer. Because of exec the process id stays the same, so a kill by pid hits the
    // recognizer and not a shell around it. The block closes the file before it is run, as a
    // program still open for writing cannot be executed.
    script << "#!/bin/sh\n[ -e '" << marker.string() << "' ] && exit 3\nexec '" << VN_SPEECHD_PATH
           << "' \"$@\"\n";
  }
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
  OfflineRecognizer::Options options;
  options.program = wrapper;
  // Short pauses and three tries make the recognizer give up quickly.
  options.firstPause = std::chrono::milliseconds(20);
  options.tries = 3;
  SpeechSettings settings = testing_support::TestSettings("");
  settings.apiKey.clear();
  // A recognizer started anew loads its decoder before it answers: seconds under a sanitizer on
  // a busy machine, longer than the test settings' usual limit.
  settings.requestTimeout = std::chrono::seconds(60);
  // Comes before SpeechEngine is built, which takes the settings as this call leaves them.
  std::shared_ptr<OfflineRecognizer> recognizer = UseOfflineRecognizerWithoutKey(settings, options);
  ASSERT_NE(recognizer, nullptr) << settings.unavailable;
  testing_support::SpeechEngine speech(settings);
  speech.engine.services().Set<LocalRecognizer>(recognizer);
  // There is no App here to do this, so the test registers the recognizer and polls it on each
  // frame itself. The poller holds a plain pointer; `recognizer` is declared before `speech` and
  // so outlives the engine.
  speech.engine.AddPoller([r = recognizer.get()] { r->Poll(); });
  VoxClient& client = speech.CreateClient();
  testing_support::Outcomes outcomes(client);
  std::vector<bool> restarting;
  client.RecognizerRestartingEvent.Subscribe([&](bool r) { restarting.push_back(r); });

  const platform::WavAudio audio = platform::ReadWav(clips_.Flite("please call the dentist"));
  auto clip = platform::AudioClip::Create("RecordedVoice", static_cast<int>(audio.samples.size()),
                                          1, audio.sampleRate);
  clip->SetData(audio.samples, 0);

  // Creates the empty marker before the kill; the other way round, a restart could still succeed.
  std::ofstream{marker};
  ::kill(recognizer->pid(), SIGKILL);
  client.Recognize(clip.get(), nullptr, LanguageCode::en_US);
  ASSERT_TRUE(speech.RunUntil([&] { return outcomes.count() > 0; }, std::chrono::seconds(20)));
  ASSERT_EQ(outcomes.failures.size(), 1u);
  // The message names the program's file and the code 3 from the script, and tells the user what
  // to do.
  EXPECT_EQ(outcomes.failures[0].first,
            "The offline recognizer stopped and could not be started again (speechd.sh: it "
            "stopped with exit code 3). Set a speech service key to use the cloud service.");
  // Giving up also reports false, so false means that the restarting has ended, not that it
  // worked.
  EXPECT_EQ(restarting, (std::vector<bool>{true, false}));
  EXPECT_EQ(recognizer->state(), LocalRecognizer::State::Stopped);
  EXPECT_EQ(client.PendingWork(), "");

  // With the marker gone the program can run again. The stopped state is not final: the next take
  // starts it anew and adds a second pair of events.
  std::filesystem::remove(marker);
  client.Recognize(clip.get(), nullptr, LanguageCode::en_US);
  // The count includes the failure above, so the second outcome makes it 2.
  ASSERT_TRUE(speech.RunUntil([&] { return outcomes.count() > 1; }, std::chrono::seconds(30)));
  ASSERT_EQ(outcomes.successes.size(), 1u);
  EXPECT_EQ(outcomes.successes[0].first.results.at(0).alternatives.at(0).transcript,
            "Please call the dentist.");
  EXPECT_EQ(restarting, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace vn::test
