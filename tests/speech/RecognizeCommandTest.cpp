/*
 * Runs the recognise command from WAV file to printed transcript against a peer on this machine. A
 * test scripts the peer's replies by path, calls Run, and checks the exit code, both output
 * streams and the requests that arrived. Replies must be scripted before Run, which returns only
 * when the command is done. The exit code is 0 when transcripts were printed, 1 when recognition
 * failed or found no words, and 2 for a language that isn't known.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "app/RecognizeCommand.h"
#include "audio/WavFixture.h"
#include "net/LoopbackPeer.h"
#include "speech/SpeechTestSupport.h"

namespace vn {
namespace {

using testing_support::LoopbackPeer;
using testing_support::TestSettings;

class RecognizeCommandTest : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so the folder and the path in wav_ already
  // exist. 4000 samples at 8000 Hz make the half second.
  RecognizeCommandTest() {
    // 0.5 s at 8 kHz: the command resamples it to the configured 16 kHz.
    testing_support::WriteFile(
        wav_, testing_support::MakeWav(std::vector<std::int16_t>(4000, 1000), 1, 8000));
  }

  // Empties both streams first, so a test can call it repeatedly and each check sees the output of
  // the latest call only.
  int Run(const std::string& language, const SpeechSettings& settings) {
    out_.str("");
    err_.str("");
    return RunRecognizeCommand(wav_, language, settings, out_, err_);
  }

  LoopbackPeer peer_;
  testing_support::TempDir dir_;
  // Built from dir_, so it must stay declared after it. Tests may write another recording to this
  // path or point it elsewhere.
  std::filesystem::path wav_ = dir_.path() / "note.wav";
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(RecognizeCommandTest, PrintsEveryTranscriptOnItsOwnLine) {
  peer_.Script(
      "/v1/speech:recognize",
      {200,
       R"({"results":[{"alternatives":[{"transcript":"buy milk"},{"transcript":"by milk"}]},)"
       R"({"alternatives":[{"transcript":" and bread"}]}]})",
       {}});
  EXPECT_EQ(Run("de-DE", TestSettings(peer_.base())), 0) << err_.str();
  // Alternatives and results are printed in reply order, and the leading space of the last one is
  // kept.
  EXPECT_EQ(out_.str(), "buy milk\nby milk\n and bread\n");
  const auto body = nlohmann::json::parse(peer_.requests().at(0).body);
  EXPECT_EQ(body["config"]["languageCode"], "de-DE");
  EXPECT_EQ(body["config"]["sampleRateHertz"], 16000);
  // 0.5 s at 16000 Hz is 8000 samples of 2 bytes after the 44-byte header.
  EXPECT_EQ(testing_support::DecodeBase64(body["audio"]["content"]).size(), 44u + 2u * 8000u);
}

TEST_F(RecognizeCommandTest, ConfiguredLanguageAndLongRunningRecognition) {
  // A long-running recognition answers with a name first; the result is then fetched from the
  // operation of that name once it is done.
  peer_.Script("/v1/speech:longrunningrecognize", {200, R"({"name":"9"})", {}});
  peer_.Script(
      "/v1/operations/9",
      {200,
       R"({"name":"9","done":true,"response":{"results":[{"alternatives":[{"transcript":"hello"}]}]}})",
       {}});
  SpeechSettings settings = TestSettings(peer_.base());
  settings.configs[0].recognitionType = GoogleNetworkType::SPEECH_LONGRECOGNIZE;
  settings.configs[0].defaultLanguage = LanguageCode::ja_JP;
  // An empty language falls back to the default of the configuration, set just above.
  EXPECT_EQ(Run("", settings), 0) << err_.str();
  EXPECT_EQ(out_.str(), "hello\n");
  EXPECT_EQ(nlohmann::json::parse(peer_.requests().at(0).body)["config"]["languageCode"], "ja-JP");
}

TEST_F(RecognizeCommandTest, ARecordingWithoutWordsSaysSoAndExitsWithOne) {
  struct Case {
    const char* what;
    // Where the case's own reply is served. An operation path also switches the settings to
    // long-running recognition further down.
    const char* path;
    std::string body;
  } cases[] = {
      {"silence", "/v1/speech:recognize", R"({"requestId":"31","totalBilledTime":"3s"})"},
      {"empty results", "/v1/speech:recognize", R"({"results":[]})"},
      {"an empty transcript", "/v1/speech:recognize",
       R"({"results":[{"alternatives":[{"transcript":""}]}]})"},
      {"a long-running one", "/v1/operations/9", R"({"name":"9","done":true,"response":{}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one peer, so replies left from the previous case must not answer this one.
    peer_.Clear();
    peer_.Script("/v1/speech:longrunningrecognize", {200, R"({"name":"9"})", {}});
    peer_.Script(c.path, {200, c.body, {}});
    SpeechSettings settings = TestSettings(peer_.base());
    if (std::string(c.path).starts_with("/v1/operations/"))
      settings.configs[0].recognitionType = GoogleNetworkType::SPEECH_LONGRECOGNIZE;
    EXPECT_EQ(Run("", settings), 1);
    EXPECT_EQ(err_.str(), "No speech was recognised in " + wav_.string() + ".\n");
    EXPECT_EQ(err_.str().find("HTTP"), std::string::npos);
  }
}

TEST_F(RecognizeCommandTest, ARecordingOverAMinuteGoesAsALongRunningRecognition) {
  peer_.Script("/v1/speech:longrunningrecognize", {200, R"({"name":"9"})", {}});
  peer_.Script("/v1/operations/9", {200,
                                    R"({"name":"9","done":true,"response":{"results":[)"
                                    R"({"alternatives":[{"transcript":"a long note"}]}]}})",
                                    {}});
  // 60.5 s at 8 kHz: just over what a plain recognition takes.
  testing_support::WriteFile(
      wav_, testing_support::MakeWav(std::vector<std::int16_t>(484'000, 1000), 1, 8000));
  // The settings are those of the plain recognition test, so the length of the recording alone
  // picks the long-running path.
  EXPECT_EQ(Run("", TestSettings(peer_.base())), 0) << err_.str();
  EXPECT_EQ(out_.str(), "a long note\n");
  const auto requests = peer_.requests();
  // One request starts the operation and at least one asks for its result; the number of polls
  // isn't fixed.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/v1/speech:longrunningrecognize?key=test-key");
  const auto body = nlohmann::json::parse(requests[0].body);
  // 60.5 s at 16000 Hz is 968000 samples, so nothing is cut off at the minute.
  EXPECT_EQ(testing_support::DecodeBase64(body["audio"]["content"]).size(), 44u + 2u * 968'000u);
}

TEST_F(RecognizeCommandTest, FailuresExitWithOneAndTheirText) {
  // The reply repeats the key used for the request, and the printed text must show it masked.
  const std::string error = R"({"error":{"code":400,"message":"API key sk-123 not valid."}})";
  peer_.Script("/v1/speech:recognize", {400, error, {}});
  SpeechSettings settings = TestSettings(peer_.base());
  settings.apiKey = "sk-123";
  EXPECT_EQ(Run("", settings), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "HTTP 400: API key *** not valid.\n");

  EXPECT_EQ(Run("", TestSettings(testing_support::RefusedBase())), 1);
  EXPECT_NE(err_.str(), "\n");  // the transport error, as the reply body is empty

  // Here the failure comes from the conversion, yet it reaches the user in the same way: exit code
  // 1 and the text on the error stream.
  SpeechSettings flac = TestSettings(peer_.base());
  flac.configs[0].audioEncoding = AudioEncoding::FLAC;
  EXPECT_EQ(Run("", flac), 1);
  EXPECT_EQ(err_.str(), "FLAC doesn't supported for converting!\n");
}

TEST_F(RecognizeCommandTest, AHostileFailedReplyReachesTheTerminalShortAndEscaped) {
  std::string noise;
  // 73 is odd, so each run of 256 steps gives each byte value once, and 4096 steps give each of
  // them 16 times.
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 73 + 11) % 256);
  noise += "\x1b[2J\x1b]0;owned\x07";
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string printed;  // empty: only checked to be short and free of control bytes
  } cases[] = {
      {"message with escapes", 403,
       R"({"error":{"code":403,"message":"denied\u001b[2J\u001b]0;t\u0007"}})",
       "HTTP 403: denied\\x1b[2J\\x1b]0;t\\x07\n"},
      {"plain text", 503, "Service Unavailable\r\n", "HTTP 503: Service Unavailable\\r\\n\n"},
      {"200 KB body", 502, std::string(200'000, 'x'),
       "HTTP 502: " + std::string(1024, 'x') + "... (200000 bytes)\n"},
      {"random bytes", 500, noise, ""},
      {"error that is no object", 400, R"({"error":"bad"})", "HTTP 400: {\"error\":\"bad\"}\n"},
  };
  for (const auto& c : cases) {
    peer_.Clear();
    peer_.Script("/v1/speech:recognize", {c.status, c.body, {}});
    EXPECT_EQ(Run("", TestSettings(peer_.base())), 1) << c.what;
    const std::string printed = err_.str();
    // The random bytes have no fixed text to compare, so they are covered by the two checks below.
    if (!c.printed.empty()) {
      EXPECT_EQ(printed, c.printed) << c.what;
    }
    // A text is cut after 1024 bytes, and an escape such as \x1b turns one byte into four
    // characters. The extra 100 leave room for the status and the size note.
    EXPECT_LT(printed.size(), 4 * 1024u + 100u) << c.what;
    // The last character is left out because it is the line break that ends the message. Anything
    // before it below 0x20, or 0x7f, could still control the terminal.
    for (size_t i = 0; i + 1 < printed.size(); ++i)
      ASSERT_FALSE(static_cast<unsigned char>(printed[i]) < 0x20 || printed[i] == '\x7f')
          << c.what << " at " << i;
  }
}

TEST_F(RecognizeCommandTest, BadArgumentsStopBeforeSending) {
  EXPECT_EQ(Run("xx-XX", TestSettings(peer_.base())), 2);
  EXPECT_NE(err_.str().find("xx-XX"), std::string::npos);
  // With an empty language the command gets as far as opening the recording, and a missing one
  // gives 1 rather than 2.
  wav_ = dir_.path() / "missing.wav";
  EXPECT_EQ(Run("", TestSettings(peer_.base())), 1);
  EXPECT_NE(err_.str().find("missing.wav"), std::string::npos);
  // Covers both runs above, as they used the same peer.
  EXPECT_TRUE(peer_.requests().empty());
}

}  // namespace
}  // namespace vn
