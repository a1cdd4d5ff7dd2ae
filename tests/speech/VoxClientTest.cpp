/*
 * Drives VoxClient frame by frame against scripted HTTP peers on this machine and checks what it
 * sends and what it raises. A typical test scripts replies in the peer, builds a Setup, calls
 * Recognize or records through a fake microphone, and runs frames until an outcome arrives; then
 * it compares the recorded requests with the events. Request indices start at 0 for a new client
 * and come back with the event. Some tests reach into the client's request manager and networking
 * for state that the events do not show. Others cover the log, the offline recognizer and the
 * single live instance.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "audio/WavFixture.h"
#include "net/LoopbackPeer.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/FileMicrophone.h"
#include "speech/AudioConvert.h"
#include "speech/LocalRecognizer.h"
#include "speech/MediaManager.h"
#include "speech/SpeechTestSupport.h"

namespace vn {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using testing_support::LoopbackPeer;
using testing_support::Outcomes;
using testing_support::RecordedRequest;
using testing_support::SpeechEngine;
using testing_support::TestSettings;

constexpr const char* kRecognize = "/v1/speech:recognize";
constexpr const char* kLongRunning = "/v1/speech:longrunningrecognize";
constexpr const char* kReply =
    R"({"results":[{"alternatives":[{"transcript":"buy milk","confidence":0.93}],)"
    R"("resultEndTime":"2.5s","languageCode":"en-gb"}],"totalBilledTime":"3s","requestId":"1"})";

// Three samples in a clip of length 3: enough for a request, and far below the length that forces
// a long-running one.
std::shared_ptr<platform::AudioClip> SmallClip() {
  auto clip = platform::AudioClip::Create("RecordedVoice", 3, 1, 16000);
  clip->SetData(std::vector<float>{0.5f, -0.5f, 1.0f}, 0);
  return clip;
}

class VoxClientTest : public ::testing::Test {
 protected:
  // A client on its own engine, configured by `edit` on top of the test settings.
  struct Setup {
    // The edit runs before the engine takes the settings, and the outcomes subscribe before any
    // request can be made, so no event is missed.
    Setup(const std::string& base, const std::function<void(SpeechSettings&)>& edit) {
      SpeechSettings settings = TestSettings(base);
      if (edit) edit(settings);
      speech = std::make_unique<SpeechEngine>(settings);
      client = &speech->CreateClient();
      outcomes = std::make_unique<Outcomes>(*client);
    }
    bool WaitFor(size_t events, std::chrono::milliseconds limit = 5s) {
      // Stops as soon as there are enough outcomes. Surplus ones do not fail here, so tests check
      // the exact counts afterwards.
      return speech->RunUntil([&] { return outcomes->count() >= events; }, limit);
    }
    std::unique_ptr<SpeechEngine> speech;
    // Owned by the engine; no longer valid once its object has been destroyed.
    VoxClient* client = nullptr;
    // Held by pointer so that its address, which the event handlers captured, survives a move of
    // the Setup.
    std::unique_ptr<Outcomes> outcomes;
  };

  Setup Make(const std::function<void(SpeechSettings&)>& edit = {}) {
    return Setup(peer_.base(), edit);
  }

  LoopbackPeer peer_;
};

TEST_F(VoxClientTest, SendsTheRecognizeRequestExactly) {
  peer_.Script(kRecognize, {200, kReply, {}});
  Setup s = Make();
  auto clip = SmallClip();
  // Built with AudioConvert itself, so this test pins the JSON around the audio and not the bytes
  // of the WAV.
  const std::string content = AudioConvert::ToBase64(AudioConvert::ToWav(*clip));
  EXPECT_EQ(s.client->Recognize(clip.get(), nullptr, LanguageCode::en_GB), 0);
  ASSERT_TRUE(s.WaitFor(1));

  const auto requests = peer_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/v1/speech:recognize?key=test-key");
  // Compared as text, so the order of the fields and the absence of spaces count too.
  EXPECT_EQ(r.body, R"({"config":{"encoding":"LINEAR16","sampleRateHertz":16000,)"
                    R"("languageCode":"en-GB","maxAlternatives":1,"profanityFilter":false,)"
                    R"("speechContexts":[],"enableWordTimeOffsets":false,)"
                    R"("enableAutomaticPunctuation":true,"enableSpokenPunctuation":true},)"
                    R"("audio":{"content":")" +
                        content + "\"}}");
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  // The app identity case in the next test turns the certificate check on and gets both headers.
  EXPECT_FALSE(r.Has("X-Android-Package"));
  EXPECT_FALSE(r.Has("X-Android-Cert"));

  ASSERT_EQ(s.outcomes->successes.size(), 1u);
  EXPECT_EQ(s.outcomes->successes[0].second, 0);
  EXPECT_EQ(s.outcomes->successes[0].first.results[0].alternatives[0].transcript, "buy milk");
}

TEST_F(VoxClientTest, RequestFollowsLanguageKeyConfigurationAndContexts) {
  // edit changes the settings before the client exists, before acts on the live client, and check
  // sees the recorded request with its parsed body. An empty edit or before skips that step.
  struct Case {
    const char* what;
    std::function<void(SpeechSettings&)> edit;
    std::function<void(VoxClient&)> before;
    std::function<void(const RecordedRequest&, const ordered_json&)> check;
  };
  const VoxClient::Contexts contexts = {{"buy", "milk"}, {"bread"}};
  const std::vector<Case> cases = {
      {"Chinese",
       {},
       [](VoxClient& c) { c.SetLanguage(LanguageCode::cmn_Hans_CN); },
       [](const RecordedRequest&, const ordered_json& j) {
         // The enum's underscores become hyphens; a name without any, such as EL in the next case,
         // goes out as it is.
         EXPECT_EQ(j["config"]["languageCode"], "cmn-Hans-CN");
       }},
      {"Greek",
       {},
       [](VoxClient& c) { c.SetLanguage(LanguageCode::EL); },
       [](const RecordedRequest&, const ordered_json& j) {
         EXPECT_EQ(j["config"]["languageCode"], "EL");
       }},
      {"configured language",
       [](SpeechSettings& s) { s.configs[0].defaultLanguage = LanguageCode::af_ZA; },
       {},
       [](const RecordedRequest&, const ordered_json& j) {
         EXPECT_EQ(j["config"]["languageCode"], "af-ZA");
       }},
      {"no key",
       [](SpeechSettings& s) { s.isUseApiKeyFromSettings = false; },
       {},
       [](const RecordedRequest& r, const ordered_json&) {
         EXPECT_EQ(r.target, "/v1/speech:recognize?key=");
       }},
      {"key with reserved characters",
       [](SpeechSettings& s) { s.apiKey = "a b&c/d"; },
       {},
       [](const RecordedRequest& r, const ordered_json&) {
         // Space becomes %20, ampersand %26 and slash %2F. A raw ampersand would end the key and
         // begin another parameter.
         EXPECT_EQ(r.target, "/v1/speech:recognize?key=a%20b%26c%2Fd");
       }},
      {"base address with a trailing slash",
       [this](SpeechSettings& s) { s.baseUrl = peer_.base() + "/"; },
       {},
       [](const RecordedRequest& r, const ordered_json&) {
         // The slash of the base is not doubled before the path.
         EXPECT_EQ(r.target, "/v1/speech:recognize?key=test-key");
       }},
      {"app identity",
       [](SpeechSettings& s) {
         s.configs[0].enabledAndroidCertificateCheck = true;
         s.configs[0].packageName = "com.example.notes";
         s.configs[0].keySignature = "AB:CD";
       },
       {},
       [](const RecordedRequest& r, const ordered_json&) {
         EXPECT_EQ(r.Header("X-Android-Package"), "com.example.notes");
         EXPECT_EQ(r.Header("X-Android-Cert"), "AB:CD");
       }},
      {"flags",
       [](SpeechSettings& s) {
         s.configs[0].isEnabledProfanityFilter = true;
         s.configs[0].isEnabledWordTimeOffsets = true;
         s.configs[0].maxAlternatives = 5;
         s.configs[0].sampleRate = 8000;
       },
       {},
       [](const RecordedRequest&, const ordered_json& j) {
         EXPECT_EQ(j["config"]["profanityFilter"], true);
         EXPECT_EQ(j["config"]["enableWordTimeOffsets"], true);
         EXPECT_EQ(j["config"]["maxAlternatives"], 5);
         EXPECT_EQ(j["config"]["sampleRateHertz"], 8000);
       }},
      // Switched off, the fields are left out and the request is as it was before them.
      {"punctuation off",
       [](SpeechSettings& s) {
         s.automaticPunctuation = false;
         s.spokenPunctuation = false;
       },
       {},
       [](const RecordedRequest&, const ordered_json& j) {
         EXPECT_EQ(j["config"].dump(),
                   R"({"encoding":"LINEAR16","sampleRateHertz":16000,"languageCode":"en-GB",)"
                   R"("maxAlternatives":1,"profanityFilter":false,"speechContexts":[],)"
                   R"("enableWordTimeOffsets":false})");
       }},
      {"spoken punctuation only",
       [](SpeechSettings& s) { s.automaticPunctuation = false; },
       {},
       [](const RecordedRequest&, const ordered_json& j) {
         EXPECT_FALSE(j["config"].contains("enableAutomaticPunctuation"));
         EXPECT_EQ(j["config"]["enableSpokenPunctuation"], true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Forgets the previous case's scripts and requests; otherwise the count of one below would
    // fail from the second case on.
    peer_.Clear();
    peer_.Script(kRecognize, {200, kReply, {}});
    Setup s = Make(c.edit);
    if (c.before) c.before(*s.client);
    // Read after the before step: SetLanguage has to show up as the current configuration's
    // default language to reach the request.
    const Config* config = s.client->_speechRecognitionManager->CurrentConfig();
    // The temporary clip pointer ends with this statement, so Recognize must not count on the
    // caller keeping the clip after it returns.
    s.client->Recognize(SmallClip().get(), nullptr, config->defaultLanguage);
    ASSERT_TRUE(s.WaitFor(1));
    const auto requests = peer_.requests();
    ASSERT_EQ(requests.size(), 1u);
    c.check(requests.back(), ordered_json::parse(requests.back().body));
  }

  peer_.Clear();
  peer_.Script(kRecognize, {200, kReply, {}});
  Setup s = Make();
  // Each inner list of contexts becomes one object with its phrases, in the given order.
  s.client->Recognize(SmallClip().get(), &contexts, LanguageCode::en_US);
  ASSERT_TRUE(s.WaitFor(1));
  EXPECT_EQ(ordered_json::parse(peer_.requests().back().body)["config"]["speechContexts"].dump(),
            R"([{"phrases":["buy","milk"]},{"phrases":["bread"]}])");
}

// A 2xx JSON object is the service's answer, words or none (silence, noise); anything else is a
// failure, raised with its body as the message and its status beside it.
TEST_F(VoxClientTest, PlainRepliesAreSuccessesWhenTheServiceSentAnObject) {
  struct Case {
    int status;
    std::string body;
    bool success;
    size_t results;
    std::string reason;  // FailureReason of a failure
  };
  // Success needs both a good status and an object without an error: a 200 carrying an error
  // object fails with that error's message, and a 500 fails even with a results array. Without
  // such a message the reason is built from the status, followed by its standard text or, for a
  // 200, by a note that the reply could not be read.
  const std::vector<Case> cases = {
      {200, kReply, true, 1, ""},
      {200, R"({"requestId":"31","totalBilledTime":"3s"})", true, 0, ""},
      {200, "{}", true, 0, ""},
      {200, R"({"results":[]})", true, 0, ""},
      {200, R"({"error":{"code":400,"message":"Bad audio."}})", false, 0, "Bad audio."},
      {400,
       R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.",)"
       R"("status":"INVALID_ARGUMENT"}})",
       false, 0, "API key not valid. Please pass a valid API key."},
      {500, R"({"results":[]})", false, 0, "HTTP 500 (Internal Server Error)"},  // never a success
      {503, "Service Unavailable", false, 0, "HTTP 503 (Service Unavailable)"},
      {200, "results, but no JSON", false, 0, "HTTP 200 (the reply could not be read)"},
      {200, "[]", false, 0, "HTTP 200 (the reply could not be read)"},
      {200, "", false, 0, "HTTP 200 (the reply could not be read)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    peer_.Clear();
    peer_.Script(kRecognize, {c.status, c.body, {}});
    Setup s = Make();
    // RequestFailedEvent brings the status, which the plain failure event with its message and
    // index does not; both must fire once for a failed request.
    std::vector<std::pair<FailedReply, long>> replies;
    s.client->RequestFailedEvent.Subscribe(
        [&](const FailedReply& r, long i) { replies.emplace_back(r, i); });
    s.client->Recognize(SmallClip().get(), nullptr, LanguageCode::en_GB);
    ASSERT_TRUE(s.WaitFor(1));
    // Extra frames give a second event for the same request the chance to show.
    s.speech->Frames(3);
    EXPECT_EQ(s.outcomes->count(), 1u);
    if (c.success) {
      ASSERT_EQ(s.outcomes->successes.size(), 1u);
      EXPECT_EQ(s.outcomes->successes[0].second, 0);
      EXPECT_EQ(s.outcomes->successes[0].first.results.size(), c.results);
      EXPECT_TRUE(replies.empty());
    } else {
      ASSERT_EQ(s.outcomes->failures.size(), 1u);
      EXPECT_EQ(s.outcomes->failures[0].first, c.body);
      EXPECT_EQ(s.outcomes->failures[0].second, 0);
      ASSERT_EQ(replies.size(), 1u);
      EXPECT_EQ(replies[0].first.status, c.status);
      EXPECT_EQ(replies[0].first.body, c.body);
      EXPECT_EQ(replies[0].second, 0);
      EXPECT_EQ(FailureReason(replies[0].first), c.reason);
    }
  }
}

TEST_F(VoxClientTest, TransportFailuresRaiseTheFailureWithAnEmptyMessage) {
  // One case is refused the connection; the other gets no answer, so the 300 ms timeout has to end
  // it.
  testing_support::SilentPeer silent;
  struct Case {
    const char* what;
    std::string base;
  };
  for (const Case& c :
       {Case{"refused", testing_support::RefusedBase()}, Case{"never answers", silent.base()}}) {
    SCOPED_TRACE(c.what);
    Setup s(c.base, [](SpeechSettings& settings) { settings.requestTimeout = 300ms; });
    std::vector<FailedReply> replies;
    s.client->RequestFailedEvent.Subscribe(
        [&](const FailedReply& r, long) { replies.push_back(r); });
    const auto start = std::chrono::steady_clock::now();
    s.client->Recognize(SmallClip().get(), nullptr, LanguageCode::en_GB);
    ASSERT_TRUE(s.WaitFor(1, 3s));
    // The limit lies above the 300 ms set here and below the 5 s of TestSettings, so a client that
    // ignored the setting would be caught.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    ASSERT_EQ(s.outcomes->failures.size(), 1u);
    EXPECT_EQ(s.outcomes->failures[0].first, "");
    EXPECT_EQ(s.outcomes->failures[0].second, 0);
    const auto& responses = s.client->_speechRecognitionManager->_networking->_networkResponses;
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_NE(responses[0].error, "");
    ASSERT_EQ(replies.size(), 1u);
    // Status 0 stands for no HTTP reply at all. The reason then comes from the transport's error
    // text, which the failure message leaves out.
    EXPECT_EQ(replies[0].status, 0);
    EXPECT_EQ(FailureReason(replies[0]), responses[0].error);
  }
}

TEST_F(VoxClientTest, LongRunningRecognitionIsPolledUntilDone) {
  peer_.Script(kLongRunning, {200, R"({"name":"7421"})", {}});
  // Two scripts for one path are served in order: the first poll finds the operation half done,
  // the second finds it finished.
  peer_.Script("/v1/operations/7421",
               {200, R"({"name":"7421","metadata":{"progressPercent":50},"done":false})", {}});
  peer_.Script("/v1/operations/7421",
               {200,
                R"({"name":"7421","done":true,"response":{"results":[)"
                R"({"alternatives":[{"transcript":"hello there"}]}],"totalBilledTime":"15s"}})",
                {}});
  Setup s = Make([](SpeechSettings& settings) {
    settings.configs[0].recognitionType = GoogleNetworkType::SPEECH_LONGRECOGNIZE;
  });
  s.client->Recognize(SmallClip().get(), nullptr, LanguageCode::en_GB);
  ASSERT_TRUE(s.WaitFor(1));
  s.speech->Frames(30);  // half a second more: no further polls once done

  ASSERT_EQ(s.outcomes->operations.size(), 1u);
  EXPECT_TRUE(s.outcomes->failures.empty());
  const auto& [operation, index] = s.outcomes->operations[0];
  EXPECT_EQ(index, 2);  // request 0 started the operation, 1 and 2 polled it
  ASSERT_EQ(operation.response.results.size(), 1u);
  EXPECT_EQ(operation.response.results[0].alternatives[0].transcript, "hello there");
  // A finished operation stays in the map as DONE instead of being removed.
  EXPECT_EQ(s.client->_speechRecognitionManager->OperationNames.at("7421"),
            NetworkRequestStatus::DONE);

  const auto requests = peer_.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/speech:longrunningrecognize?key=test-key");
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(requests[i].method, "GET");
    EXPECT_EQ(requests[i].target, "/v1/operations/7421?key=test-key");
    EXPECT_EQ(requests[i].body, "");
  }
}

// The plain recognition refuses more than a minute of audio, so a longer take goes long-running
// whatever the configured type; shorter ones keep it.
TEST_F(VoxClientTest, TakesOverAMinuteGoAsALongRunningRecognition) {
  // The limit itself is still plain: 60 s at 8000 Hz is 480000 samples. With 60.001 s it is
  // 480008, eight samples more, and the request goes to the long-running path.
  struct Case {
    double seconds;
    GoogleNetworkType configured;
    const char* path;
  } cases[] = {
      {60.0, GoogleNetworkType::SPEECH_RECOGNIZE, kRecognize},
      {60.001, GoogleNetworkType::SPEECH_RECOGNIZE, kLongRunning},
      {65.0, GoogleNetworkType::SPEECH_RECOGNIZE, kLongRunning},
      {5.0, GoogleNetworkType::SPEECH_LONGRECOGNIZE, kLongRunning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    peer_.Clear();
    peer_.Script(kRecognize, {200, kReply, {}});
    peer_.Script(kLongRunning, {200, R"({"name":"1"})", {}});
    Setup s = Make([&](SpeechSettings& settings) {
      settings.configs[0].recognitionType = c.configured;
      settings.configs[0].sampleRate = 8000;
    });
    // Rounded, because the product with a decimal fraction may come out just under a whole number
    // and truncation would drop a sample.
    auto clip = platform::AudioClip::Create(
        "RecordedVoice", static_cast<int>(std::lround(c.seconds * 8000)), 1, 8000);
    s.client->Recognize(clip.get(), nullptr, LanguageCode::en_GB);
    // Any outcome will do. The operation has no scripted poll reply here, so the first request
    // alone tells which path was taken.
    ASSERT_TRUE(s.WaitFor(1, 10s));
    ASSERT_FALSE(peer_.requests().empty());
    EXPECT_EQ(peer_.requests()[0].target, std::string(c.path) + "?key=test-key");
  }
}

// One poll per 0.1 s is one per 6 frames of 1/60 s, so 60 frames hold at most 10. Nine are
// accepted as well, since summed frame times can fall just short of the interval.
TEST(OperationCheckTest, AWaitingOperationIsPolledEveryTenthOfASecond) {
  SpeechEngine speech(TestSettings("http://127.0.0.1:9"), false);
  VoxClient& client = speech.CreateClient();
  SpeechRecognitionManager& requests = *client._speechRecognitionManager;
  std::vector<int> sendFrames;
  for (int frame = 0; frame < 60; ++frame) {
    // Set anew before each frame, so the operation is always due and the interval alone holds a
    // poll back.
    requests.OperationNames["op"] = NetworkRequestStatus::WAITING_FOR_SEND;  // as after a reply
    // The packet index grows with each request made, even without an HTTP client, so a change
    // marks a send.
    const long before = requests._networking->_packetIndex;
    speech.Frames(1);
    if (requests._networking->_packetIndex != before) sendFrames.push_back(frame);
  }
  ASSERT_GE(sendFrames.size(), 9u);
  EXPECT_LE(sendFrames.size(), 10u);
  for (size_t i = 1; i < sendFrames.size(); ++i)
    EXPECT_GE(sendFrames[i] - sendFrames[i - 1], 6) << i;
  requests.OperationNames["op"] = NetworkRequestStatus::DONE;
  const long sent = requests._networking->_packetIndex;
  // Half a second has room for five polls; a finished operation gets none.
  speech.Frames(30);
  EXPECT_EQ(requests._networking->_packetIndex, sent);
}

TEST_F(VoxClientTest, OperationFailuresAndOddNamesEndAsFailures) {
  // polled tells whether the first reply named an operation to ask for. Without a name, that first
  // reply is itself the failure.
  struct Case {
    const char* what;
    std::string accepted;  // reply to the long-running request
    std::string operationPath;
    std::string operation;  // reply to the poll
    bool polled;
    std::string polledTarget;
  };
  // operationPath is the decoded path the peer matches, polledTarget the text on the wire. A
  // segment of two dots travels as %2E%2E, so it is not taken as a step up from the operations
  // path, while the slashes inside a name are kept.
  const std::vector<Case> cases = {
      {"finished with an error", R"({"name":"op1"})", "/v1/operations/op1",
       R"({"name":"op1","done":true,"error":{"code":3,"message":"bad audio"}})", true,
       "/v1/operations/op1?key=test-key"},
      {"a poll answered without the operation", R"({"name":"op2"})", "/v1/operations/op2",
       R"({"error":{"code":404,"message":"Operation not found"}})", true,
       "/v1/operations/op2?key=test-key"},
      {"the word without a name", R"({"error":{"message":"filename"}})", "", "", false, ""},
      {"a name that would leave the path", R"({"name":"../speech:recognize"})",
       "/v1/operations/../speech:recognize",
       R"({"name":"../speech:recognize","done":true,"error":{"code":5}})", true,
       "/v1/operations/%2E%2E/speech:recognize?key=test-key"},
      {"a name with slashes is polled at its own path", R"({"name":"projects/p/operations/42"})",
       "/v1/operations/projects/p/operations/42",
       R"({"name":"projects/p/operations/42","done":true,"error":{"code":3}})", true,
       "/v1/operations/projects/p/operations/42?key=test-key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer_.Clear();
    peer_.Script(kLongRunning, {200, c.accepted, {}});
    if (!c.operationPath.empty()) peer_.Script(c.operationPath, {200, c.operation, {}});
    Setup s = Make([](SpeechSettings& settings) {
      settings.configs[0].recognitionType = GoogleNetworkType::SPEECH_LONGRECOGNIZE;
    });
    s.client->Recognize(SmallClip().get(), nullptr, LanguageCode::en_GB);
    ASSERT_TRUE(s.WaitFor(1));
    // 12 frames are 0.2 s, two polling intervals, in which a failed operation must cause no
    // further request.
    s.speech->Frames(12);
    EXPECT_TRUE(s.outcomes->operations.empty());
    ASSERT_EQ(s.outcomes->failures.size(), 1u);
    // The message is the body of the reply that settled the matter: the poll's if there was one,
    // else the first.
    EXPECT_EQ(s.outcomes->failures[0].first, c.polled ? c.operation : c.accepted);
    const auto requests = peer_.requests();
    ASSERT_EQ(requests.size(), c.polled ? 2u : 1u);
    if (c.polled) {
      EXPECT_EQ(requests.back().target, c.polledTarget);
    }
    EXPECT_EQ(s.client->PendingWork(), "") << "nothing is left waiting for a failed operation";
  }
}

TEST_F(VoxClientTest, TwoRecordingsInARowGetIndicesZeroAndOne) {
  peer_.Script(kRecognize, {200, kReply, {}});
  Setup s = Make();
  auto mic = std::make_shared<testing_support::ScriptedMicrophone>();
  // Set after the client was created, so the client cannot settle on its microphone while it is
  // being built.
  s.speech->engine.services().Set<platform::Microphone>(mic);
  for (int i = 0; i < 2; ++i) {
    s.client->StartRecord(false);
    mic->Deliver(4000);
    s.speech->Frames(1);
    // Stopping sends the take by itself; the test makes no call to Recognize.
    s.client->StopRecord();
  }
  ASSERT_TRUE(s.WaitFor(2));
  ASSERT_EQ(s.outcomes->successes.size(), 2u);
  // Two requests in flight may be answered in either order, so the indices are compared as a
  // sorted set.
  std::vector<long> indices = {s.outcomes->successes[0].second, s.outcomes->successes[1].second};
  std::sort(indices.begin(), indices.end());
  EXPECT_EQ(indices, (std::vector<long>{0, 1}));
  // The single scripted reply answered both requests.
  EXPECT_EQ(peer_.requests().size(), 2u);
}

TEST_F(VoxClientTest, ARecordingFromTheFileMicrophoneArrivesWhole) {
  testing_support::TempDir dir;
  std::vector<std::int16_t> speech(40000);  // 2.5 s at 16 kHz
  for (size_t i = 0; i < speech.size(); ++i) speech[i] = testing_support::Ramp(i);
  testing_support::WriteFile(dir.path() / "speech.wav", testing_support::MakeWav(speech, 1, 16000));

  peer_.Script(kRecognize, {200, kReply, {}});
  SpeechEngine engine(TestSettings(peer_.base()));
  // Installed before the client is created and before recording starts; the file's samples then
  // arrive as the frames run.
  platform::InstallMicrophone(engine.engine,
                              platform::MakeFileMicrophone(dir.path() / "speech.wav"));
  VoxClient& client = engine.CreateClient();
  Outcomes outcomes(client);
  client.StartRecord(false);
  engine.Frames(180);  // 3 s: the whole file and half a second of silence
  client.StopRecord();
  ASSERT_TRUE(engine.RunUntil([&] { return outcomes.count() >= 1; }));
  ASSERT_EQ(outcomes.successes.size(), 1u);

  const auto body = ordered_json::parse(peer_.requests().at(0).body);
  const auto wav = testing_support::DecodeBase64(body["audio"]["content"].get<std::string>());
  ASSERT_GE(wav.size(), 44u);
  // Bytes 40 to 43 of the header hold the length of the audio data, low byte first. The result
  // counts bytes, two for each sample, which is why it is halved below. Three seconds of 16-bit
  // mono at 16000 Hz are 96000 bytes, stored as 00 77 01 00.
  const size_t samples =
      wav[40] | wav[41] << 8 | wav[42] << 16 | static_cast<size_t>(wav[43]) << 24;
  EXPECT_EQ(samples % 2, 0u);
  EXPECT_EQ(wav.size(), 44 + samples);
  // One frame at 16000 Hz is about 267 samples, the amount by which the take may miss 3 s.
  EXPECT_NEAR(static_cast<double>(samples) / 2, 3.0 * 16000, 16000.0 / 60 + 1);
  for (size_t i = 0; i < speech.size(); ++i) {
    // Sample i sits at bytes 44 + 2i and 45 + 2i, low byte first; sample 1 is at 46 and 47.
    const auto value = static_cast<std::int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8);
    // The expected value takes the same way through float as the recording, so the converter's own
    // rounding is allowed for.
    ASSERT_EQ(value, AudioConvert::ToPcm16(static_cast<float>(speech[i]) / 32768.0f)) << i;
  }
  // Past the 40000 samples of the file there must be silence, about 8000 zeros here.
  for (size_t i = speech.size(); i < samples / 2; ++i)
    ASSERT_EQ(wav[44 + 2 * i] | wav[45 + 2 * i], 0) << i;
}

// Recognize checks before it sends: each case throws, and at the end the peer has seen no request.
// The texts are compared whole, so their exact spelling is part of what callers get.
TEST_F(VoxClientTest, RecognizeRaisesItsErrorsToTheCaller) {
  struct Case {
    const char* message;
    std::function<void(SpeechSettings&)> edit;
    bool clip;
  };
  // Index 3 with a single entry counts as no configuration, just like an empty list.
  const std::vector<Case> cases = {
      {"Config isn't seted! Use SetConfig method!", [](SpeechSettings& s) { s.configs.clear(); },
       true},
      {"Config isn't seted! Use SetConfig method!",
       [](SpeechSettings& s) { s.currentConfigIndex = 3; }, true},
      {"AudioClip isn't seted!", {}, false},
      {"GET_OPERATION doesn't supported!",
       [](SpeechSettings& s) { s.configs[0].recognitionType = GoogleNetworkType::GET_OPERATION; },
       true},
      {"FLAC doesn't supported for converting!",
       [](SpeechSettings& s) { s.configs[0].audioEncoding = AudioEncoding::FLAC; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Setup s = Make(c.edit);
    auto clip = SmallClip();
    try {
      s.client->Recognize(c.clip ? clip.get() : nullptr, nullptr, LanguageCode::en_GB);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_TRUE(peer_.requests().empty());
}

TEST_F(VoxClientTest, ARecordingThatCannotBeSentIsReportedAsAFailure) {
  Setup s = Make([](SpeechSettings& settings) {
    settings.configs[0].audioEncoding = AudioEncoding::OGG_OPUS;
  });
  auto mic = std::make_shared<testing_support::ScriptedMicrophone>();
  s.speech->engine.services().Set<platform::Microphone>(mic);
  s.client->StartRecord(false);
  mic->Deliver(100);
  // The kind of error that Recognize throws to its caller must not leave StopRecord; it is kept
  // and raised as a failure instead.
  EXPECT_NO_THROW(s.client->StopRecord());
  EXPECT_EQ(s.outcomes->count(), 0u);  // raised from the next frame, not inside the stop
  s.speech->Frames(1);
  ASSERT_EQ(s.outcomes->failures.size(), 1u);
  EXPECT_EQ(s.outcomes->failures[0].first, "OGG_OPUS doesn't supported for converting!");
  // -1 marks a take that never became a request and so has no index.
  EXPECT_EQ(s.outcomes->failures[0].second, -1);
}

TEST_F(VoxClientTest, TheKeyNeverReachesTheLog) {
  const std::string key = "AIzaSECRET-123";
  // The reply repeats the key, which would carry it into both the debug line and the warning.
  peer_.Script(kRecognize,
               {400, "{\"error\":{\"message\":\"API key " + key + " not valid\"}}", {}});
  Setup s = Make([&](SpeechSettings& settings) {
    settings.apiKey = key;
    settings.isFullDebugLogIfError = true;
  });
  s.client->Recognize(SmallClip().get(), nullptr, LanguageCode::en_GB);
  ASSERT_TRUE(s.WaitFor(1));
  const auto& log = s.speech->engine.log().all();
  ASSERT_FALSE(log.empty());
  // The debug line of the whole reply, then the failure as a warning in words.
  ASSERT_GE(log.size(), 2u);
  // Only the key is masked; the rest of the reply stays readable in the log.
  EXPECT_EQ(log[log.size() - 2], "\n{\"error\":{\"message\":\"API key *** not valid\"}}");
  EXPECT_EQ(log.back(), "recognition request 0 failed: API key *** not valid");
  // The whole log is searched, including lines written before the request.
  for (const std::string& line : log) EXPECT_EQ(line.find(key), std::string::npos) << line;
}

TEST_F(VoxClientTest, WithoutAnHttpClientTheRequestFails) {
  SpeechEngine speech(TestSettings(peer_.base()), false);
  VoxClient& client = speech.CreateClient();
  Outcomes outcomes(client);
  // An index is handed out even though nothing can be sent; the failure follows in the next frame.
  EXPECT_EQ(client.Recognize(SmallClip().get(), nullptr, LanguageCode::en_GB), 0);
  speech.Frames(1);
  ASSERT_EQ(outcomes.failures.size(), 1u);
  EXPECT_EQ(outcomes.failures[0].first, "");
}

TEST_F(VoxClientTest, DestroyingTheClientDropsRepliesOnTheWay) {
  // The reply is held back for 200 ms, so it is still on its way when the client goes.
  peer_.Script(kRecognize, {200, kReply, 200ms});
  Setup s = Make();
  s.client->Recognize(SmallClip().get(), nullptr, LanguageCode::en_GB);
  s.speech->Frames(1);
  s.speech->engine.Destroy(s.client->gameObject());
  // The frame completes the destruction, after which s.client must not be used.
  s.speech->Frames(1);
  EXPECT_EQ(VoxClient::_Instance(s.speech->engine), nullptr);
  // The transfer itself is dropped, not just its event.
  EXPECT_EQ(s.speech->http->running(), 0u);
  // Waits twice the reply's delay and expects to run out of time: false means nothing was raised.
  EXPECT_FALSE(s.speech->RunUntil([&] { return s.outcomes->count() > 0; }, 400ms));
}

// The app's offline recognizer as the client sees it, moved by the test.
class FakeRecognizer : public LocalRecognizer {
 public:
  State state() const override { return state_; }
  int generation() const override { return generation_; }
  const std::string& baseUrl() const override { return baseUrl_; }
  const std::string& key() const override { return key_; }
  const std::string& failure() const override { return failure_; }
  // Does nothing, so the state moves only through the test, Listen or Restart.
  void Check() override {}
  void Restart() override { state_ = State::Restarting; }
  // The address may change with a new start; the raised generation tells that start from the one
  // before.
  void Listen(const std::string& base) {
    state_ = State::Running;
    ++generation_;
    baseUrl_ = base;
  }

  State state_ = State::Running;
  int generation_ = 1;
  std::string baseUrl_, key_ = "test-key", failure_;
};

TEST_F(VoxClientTest, ABrokenTransferIsHeldOnlyWhileTheRecognizerIsAwayAndSentAgainOnce) {
  struct Case {
    const char* what;
    bool goesAway;          // the recognizer restarts after the broken transfer
    std::string comesBack;  // where the new one listens
    size_t successes, failures;
  };
  // The first transfer is refused in all three cases. In the second, the recognizer returns at the
  // peer's address and the next try succeeds. In the third, the new address refuses as well, and
  // the take fails instead of being held again.
  const std::vector<Case> cases = {
      {"it stays up: the transfer failed on its own", false, "", 0, 1},
      {"it comes back: the take goes again", true, peer_.base(), 1, 0},
      {"it comes back broken: the take fails after one more try", true,
       testing_support::RefusedBase(), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer_.Clear();
    peer_.Script(kRecognize, {200, kReply, {}});
    auto recognizer = std::make_shared<FakeRecognizer>();
    recognizer->baseUrl_ = testing_support::RefusedBase();
    // The settings and the recognizer begin with the same address and key, and the address refuses
    // connections, so the first transfer breaks.
    SpeechSettings settings = TestSettings(recognizer->baseUrl_);
    SpeechEngine speech(settings);
    speech.engine.services().Set<LocalRecognizer>(recognizer);
    VoxClient& client = speech.CreateClient();
    Outcomes outcomes(client);
    std::vector<bool> restarting;
    client.RecognizerRestartingEvent.Subscribe([&](bool r) { restarting.push_back(r); });

    EXPECT_EQ(client.Recognize(SmallClip().get(), nullptr, LanguageCode::en_GB), 0);
    auto sent = [&] {
      return client._speechRecognitionManager->_networking->_networkResponses.size();
    };
    // Waits for the broken transfer itself, not for an outcome: the recognizer has to go away
    // before the failure is raised, or there would be nothing left to hold.
    ASSERT_TRUE(speech.RunUntil([&] { return sent() == 1; }, 3s));
    if (c.goesAway) {
      recognizer->state_ = LocalRecognizer::State::Restarting;
      speech.Frames(30);  // half a second away: nothing is raised meanwhile
      EXPECT_EQ(outcomes.count(), 0u);
      // A held take counts as pending work, so the client does not look idle while it waits.
      EXPECT_NE(client.PendingWork(), "");
      recognizer->Listen(c.comesBack);
    }
    ASSERT_TRUE(speech.RunUntil([&] { return outcomes.count() > 0; }, 3s));
    // Half a second more for a second outcome, which the counts below would show.
    speech.Frames(30);
    EXPECT_EQ(outcomes.successes.size(), c.successes);
    EXPECT_EQ(outcomes.failures.size(), c.failures);
    // The retry keeps the index that Recognize returned, so callers can still match the outcome to
    // their take.
    for (const auto& [message, index] : outcomes.failures) EXPECT_EQ(index, 0);
    for (const auto& [reply, index] : outcomes.successes) EXPECT_EQ(index, 0);
    // The event comes with true when the recognizer goes away and with false when it is back, once
    // each, and not at all if it stays up.
    EXPECT_EQ(restarting, (c.goesAway ? std::vector<bool>{true, false} : std::vector<bool>{}));
    EXPECT_EQ(client.PendingWork(), "");
  }
}

TEST(VoxClientInstanceTest, OneLiveClientCreatedOnDemand) {
  SpeechEngine speech(TestSettings("http://127.0.0.1:9"), false);
  // _Instance only looks; Instance creates the client if there is none.
  EXPECT_EQ(VoxClient::_Instance(speech.engine), nullptr);
  VoxClient* first = VoxClient::Instance(speech.engine);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject()->name(), "[Singleton]VoxClient");
  EXPECT_EQ(VoxClient::Instance(speech.engine), first);

  VoxClient& second = speech.CreateClient("Another");
  platform::GameObject* secondObject = second.gameObject();
  EXPECT_EQ(VoxClient::_Instance(speech.engine), first);
  // A second client gives way to the first: its object is marked at once and removed by the next
  // frame.
  EXPECT_TRUE(secondObject->destroyPending());
  speech.Frames(1);
  EXPECT_EQ(speech.engine.FindPath("Another"), nullptr);
  EXPECT_EQ(VoxClient::_Instance(speech.engine), first);

  // With the first client gone the place is free again, and Instance can build a new one.
  speech.engine.Destroy(first->gameObject());
  speech.Frames(1);
  EXPECT_EQ(VoxClient::_Instance(speech.engine), nullptr);
  EXPECT_NE(VoxClient::Instance(speech.engine), nullptr);
}

}  // namespace
}  // namespace vn
