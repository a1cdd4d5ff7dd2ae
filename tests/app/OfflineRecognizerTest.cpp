#include <stdlib.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/WavFile.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/InputField.h"
#include "speech/SpeechSettings.h"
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
    std::string outcome;
    client->RecognitionSuccessEvent.Subscribe([&](const RecognitionResponse& r, long) {
      outcome = r.results.empty() ? "(no results)" : r.results[0].alternatives[0].transcript;
    });
    client->NetworkRequestFailedEvent.Subscribe(
        [&](const std::string& message, long) { outcome = "failed: " + message; });
    client->FinishedRecordEventHandler(clip);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (outcome.empty() && std::chrono::steady_clock::now() < until) {
      app.engine().RunFrame(1.0f / 60.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return outcome;
  }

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
  EXPECT_FALSE(settings->apiKey.empty());
  EXPECT_EQ(RecognizerInUse(*settings), "Offline recognition on this device (English)");
  EXPECT_EQ(Dictate(app, clips_.Flite("please call the dentist")), "please call the dentist");
}

TEST_F(NoServiceKey, WithoutTheRecognizerADictationFailsWithAClearMessageAndTheAppGoesOn) {
  ::setenv("VOICENOTES_SPEECHD", (data_.path() / "not-installed").c_str(), 1);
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
  App app(Options());
  const auto settings = app.engine().services().Get<SpeechSettings>();
  EXPECT_FALSE(settings->offline);
  EXPECT_EQ(settings->apiKey, "a-cloud-key");
  EXPECT_EQ(RecognizerInUse(*settings), "Speech service at https://speech.googleapis.com");
  ::unsetenv("VOICENOTES_SPEECH_API_KEY");
}

TEST_F(NoServiceKey, TheRecognizeCommandUsesTheOfflineRecognizer) {
  const std::string command = std::string("'") + VN_VOICENOTES_PATH + "' recognize '" +
                              clips_.Flite("buy milk and bread after work").string() + "'";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, out) != nullptr;
  EXPECT_EQ(::pclose(out), 0);
  ASSERT_TRUE(got);
  EXPECT_STREQ(line, "buy milk and bread after work\n");
}

TEST_F(NoServiceKey, ASpokenNoteIsRecognizedOfflineAndSaved) {
  const auto speech = clips_.Flite("please call the dentist");
  AppOptions options = Options();
  options.prefs = {"LANGUAGE=2"};  // English interface and recognition language
  App app(options);
  app.Start("31-05-18");
  std::ostringstream out;
  auto runner = app.MakeRunner(out);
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
  EXPECT_TRUE(field->text().starts_with("please call the dentist")) << field->text();

  std::istringstream save("tap btn_create\n");
  ASSERT_EQ(runner->Run(save, err), 0) << err.str();
  app.WaitForSaves();
  const std::string file = Bytes(data_.path() / "SaveData.xml");
  EXPECT_NE(file.find("please call the dentist"), std::string::npos);
}

}  // namespace
}  // namespace vn::test
