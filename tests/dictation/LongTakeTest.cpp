/*
 * Sends a synthetic take of eight seconds through the speech client with a low size limit and
 * checks that it goes out in parts and comes back as one text. Each stretch of speech has its own
 * loudness, so the audio of a request alone tells which part it carries, whatever order the
 * requests arrive in. Send sets the limit and hands the clip over as a finished recording, the
 * loopback peer answers from its script, and the tests then compare the decoded audio and the note
 * text.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>

#include "DictationSupport.h"
#include "platform/audio/AudioClip.h"
#include "speech/AudioConvert.h"
#include "speech/VoxClient.h"

namespace vn::test {
namespace {

using testing_support::RecordedRequest;
using testing_support::ScriptedReply;

constexpr int kRate = 16000;
constexpr std::size_t kLimit = 200'000;  // about three seconds of audio a request
// Eight seconds: three stretches of speech, each at a level of its own, between two pauses
// of a tenth of a second at 2.5 s and 5.2 s.
constexpr int kPauses[][2] = {{40000, 41600}, {83200, 84800}};
// Both pauses have to be used. The first two stretches are 83200 samples, 166400 bytes, about
// 221900 characters in base64, which is over kLimit; so are the last two, at about 230400. One
// stretch alone is at most 44800 samples, about 119500 characters, and fits. Changing the length,
// the pauses or the limit can change the expected count of three parts.
constexpr int kFrames = 128000;

// The levels are steps of 0.2 because StretchOf divides by 0.2 to get the stretch back; the two
// must change together.
float Level(int frame) {
  return frame < kPauses[0][0] ? 0.2f : frame < kPauses[1][0] ? 0.4f : 0.6f;
}

// As floats, or as 16-bit samples as the microphone records a take.
std::shared_ptr<platform::AudioClip> LongTake(int frames = kFrames, bool pcm16 = false) {
  std::vector<float> samples(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const bool pause = std::ranges::any_of(kPauses, [i](auto p) { return i >= p[0] && i < p[1]; });
    // A sawtooth of 100 samples from -1 to 0.98, scaled by the level. Its lowest point reaches the
    // full level, so any 100 loud samples in a row show the stretch's peak: 0.4 gives about 13107
    // as a 16-bit value.
    samples[static_cast<size_t>(i)] =
        pause ? 0.0f : Level(i) * (static_cast<float>(i % 100) / 50.0f - 1.0f);
  }
  if (pcm16) {
    std::vector<std::int16_t> pcm;
    for (float s : samples) pcm.push_back(platform::Pcm16FromFloat(s));
    return platform::AudioClip::CreatePcm16("take", std::move(pcm), 1, kRate);
  }
  auto clip = platform::AudioClip::Create("take", frames, 1, kRate);
  clip->SetData(samples, 0);
  return clip;
}

// Puts the little-endian byte pairs after the WAV header together again: 0x34 0x12 becomes 0x1234.
// Audio no longer than the header gives no samples.
std::vector<std::int16_t> SamplesOf(const RecordedRequest& request) {
  const auto wav = testing_support::DecodeBase64(AudioOf(request));
  std::vector<std::int16_t> samples;
  for (size_t i = AudioConvert::kWavHeaderBytes; i + 1 < wav.size(); i += 2)
    samples.push_back(static_cast<std::int16_t>(wav[i] | (wav[i + 1] << 8)));
  return samples;
}

// Which stretch of speech a part starts in, from the level of its first loud samples.
int StretchOf(const std::vector<std::int16_t>& samples) {
  // A part may start anywhere in a pause, so up to 1600 samples of silence come first; looking at
  // 4000 reaches past them and still ends well inside the stretch that follows. A peak of 13107 is
  // 0.4 of full scale, two steps of 0.2, hence stretch 1; rounding absorbs the 16-bit conversion.
  int peak = 0;
  for (size_t i = 0; i < samples.size() && i < 4000; ++i)
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  return static_cast<int>(std::lround(peak / 32767.0 / 0.2)) - 1;
}

// The take goes through the client as the recording window's stop hands it over.
void Send(Dictation& d, const std::shared_ptr<platform::AudioClip>& clip) {
  d.Run(kOpenWindow);
  // The limit has to be in place before the clip is handed over, since the handler is what starts
  // the sending.
  VoxClient::_Instance(d.engine())->maxRequestBytes = kLimit;
  VoxClient::_Instance(d.engine())->FinishedRecordEventHandler(clip);
  d.Run("settle 10\n");
}

// The requests for the take's parts, in the order of the take (arrival order may differ).
std::vector<RecordedRequest> InTakeOrder(std::vector<RecordedRequest> requests) {
  std::ranges::stable_sort(requests, {},
                           [](const RecordedRequest& r) { return StretchOf(SamplesOf(r)); });
  return requests;
}

// Long-running recognition also asks for each operation's outcome; those requests carry no audio
// and would upset the count of parts.
std::vector<RecordedRequest> Posts(const Dictation& d) {
  auto posts = d.peer.requests();
  std::erase_if(posts, [](const RecordedRequest& r) { return r.method != "POST"; });
  return posts;
}

TEST(LongTake, GoesInPartsCutInThePausesAndItsTranscriptIsJoinedInOrder) {
  struct Case {
    const char* what;
    GoogleNetworkType type;
    bool pcm16;
  } cases[] = {
      {"recognize", GoogleNetworkType::SPEECH_RECOGNIZE, false},
      {"recorded as 16-bit", GoogleNetworkType::SPEECH_RECOGNIZE, true},
      {"long-running", GoogleNetworkType::SPEECH_LONGRECOGNIZE, false},
  };
  const std::vector<std::string> words = {"buy milk", "and bread", "then call mum"};
  for (const auto& c : cases) {
    Dictation d({.recognitionType = c.type});
    // Each request is answered by its arrival; the transcript must follow the take's order.
    for (size_t k = 0; k < words.size(); ++k) {
      const std::string op = "op" + std::to_string(k);
      if (c.type == GoogleNetworkType::SPEECH_RECOGNIZE) {
        d.peer.Script(kRecognize, {200, Reply({{"w" + std::to_string(k)}})});
      } else {
        // A long-running part needs two replies: the POST returns just the operation's name, and
        // the request for that operation returns the words, already done at the first ask.
        d.peer.Script("/v1/speech:longrunningrecognize", {200, R"({"name":")" + op + "\"}"});
        d.peer.Script(
            "/v1/operations/" + op,
            {200, R"({"name":")" + op + R"(","done":true,"response":{"results":[)" +
                      R"({"alternatives":[{"transcript":"w)" + std::to_string(k) + R"("}]}]}})"});
      }
    }
    const auto clip = LongTake(kFrames, c.pcm16);
    Send(d, clip);

    const auto posts = Posts(d);
    ASSERT_EQ(posts.size(), 3u) << c.what;
    // Relies on the peer listing requests in the order in which it gave out the scripted replies.
    // If the third stretch arrives first, it got "w0", and the field must then end in "w0".
    std::map<int, std::string> arrived;  // stretch → the reply its request got
    for (size_t k = 0; k < posts.size(); ++k) {
      EXPECT_LT(posts[k].body.size(), kLimit) << c.what;
      arrived[StretchOf(SamplesOf(posts[k]))] = "w" + std::to_string(k);
    }
    // Two parts starting in the same stretch would share a key and leave fewer than three entries.
    ASSERT_EQ(arrived.size(), 3u) << c.what << ": each part starts in a stretch of its own";
    EXPECT_EQ(d.FieldText(), arrived[0] + " " + arrived[1] + " " + arrived[2]) << c.what;

    // Cut inside the pauses, and together the parts are the take, sample for sample.
    std::vector<std::int16_t> joined;
    for (const auto& request : InTakeOrder(posts)) {
      if (!joined.empty()) {
        // The samples joined so far are the position in the take at which this part begins.
        const int cut = static_cast<int>(joined.size());
        EXPECT_TRUE(
            std::ranges::any_of(kPauses, [cut](auto p) { return cut >= p[0] && cut < p[1]; }))
            << c.what << ": cut at " << cut;
      }
      const auto samples = SamplesOf(request);
      joined.insert(joined.end(), samples.begin(), samples.end());
    }
    // A 16-bit clip already holds the expected samples; for a float clip they are made here with
    // the client's own conversion, so the comparison can be exact.
    std::vector<std::int16_t> whole = clip->pcm16();
    if (!c.pcm16)
      for (float s : clip->data()) whole.push_back(AudioConvert::ToPcm16(s));
    EXPECT_EQ(joined, whole) << c.what;
    EXPECT_FALSE(d.Shown(kError)) << c.what;
  }
}

// The outcome is one bare JSON member, "error" or "response", placed inside the operation's
// braces.
std::string Operation(const std::string& name, const std::string& outcome) {
  return R"({"name":")" + name + R"(","done":true,)" + outcome + "}";
}
std::string Words(const std::string& words) {
  return R"("response":{"results":[{"alternatives":[{"transcript":")" + words + R"("}]}]})";
}

TEST(LongTake, SendAgainSendsOnlyThePartThatFailedAndCompletesTheText) {
  struct Case {
    const char* what;
    GoogleNetworkType type;
  } cases[] = {
      {"the service refuses a part", GoogleNetworkType::SPEECH_RECOGNIZE},
      {"a part's operation ends in an error", GoogleNetworkType::SPEECH_LONGRECOGNIZE},
  };
  for (const auto& c : cases) {
    Dictation d({.recognitionType = c.type});
    if (c.type == GoogleNetworkType::SPEECH_RECOGNIZE) {
      // Replies go by arrival, so the part that arrives first is the one that fails. The fourth
      // reply is kept for the second attempt.
      d.peer.Script(kRecognize, {500, R"({"error":{"code":500,"status":"INTERNAL"}})"});
      d.peer.Script(kRecognize, {200, Reply({{"w1"}})});
      d.peer.Script(kRecognize, {200, Reply({{"w2"}})});
      d.peer.Script(kRecognize, {200, Reply({{"again"}})});
    } else {
      for (const char* op : {"op0", "op1", "op2", "op3"})
        d.peer.Script("/v1/speech:longrunningrecognize",
                      {200, std::string(R"({"name":")") + op + "\"}"});
      d.peer.Script("/v1/operations/op0",
                    {200, Operation("op0", R"("error":{"code":13,"message":"internal"})")});
      d.peer.Script("/v1/operations/op1", {200, Operation("op1", Words("w1"))});
      d.peer.Script("/v1/operations/op2", {200, Operation("op2", Words("w2"))});
      d.peer.Script("/v1/operations/op3", {200, Operation("op3", Words("again"))});
    }
    Send(d, LongTake());
    const auto sent = Posts(d);
    ASSERT_EQ(sent.size(), 3u) << c.what;
    ASSERT_TRUE(d.Shown(kSendAgain)) << c.what;
    EXPECT_EQ(d.FieldText(), "") << c.what << ": no text until every part is in";

    d.Run("tap btn_send_again\nsettle 10\n");
    const auto posts = Posts(d);
    ASSERT_EQ(posts.size(), 4u) << c.what;
    EXPECT_EQ(AudioOf(posts[3]), AudioOf(sent[0])) << c.what << ": the failed part, and only it";
    // The text is expected in the take's order with "again" where the failed part belongs, even if
    // that part was not the take's first.
    std::map<int, std::string> heard = {{StretchOf(SamplesOf(sent[0])), "again"},
                                        {StretchOf(SamplesOf(sent[1])), "w1"},
                                        {StretchOf(SamplesOf(sent[2])), "w2"}};
    ASSERT_EQ(heard.size(), 3u) << c.what;
    EXPECT_EQ(d.FieldText(), heard[0] + " " + heard[1] + " " + heard[2]) << c.what;
    EXPECT_FALSE(d.Shown(kError)) << c.what;
    EXPECT_FALSE(d.window().HasKeptTake()) << c.what;
  }
}

TEST(LongTake, ATakeUnderTheLimitGoesAsOneRequestAsBefore) {
  Dictation d;
  d.peer.Script(kRecognize, {200, Reply({{"buy milk"}})});
  // 32000 frames are two seconds, about 85400 characters in base64 and well under kLimit, and they
  // end before the first pause.
  const auto clip = LongTake(kFrames / 4);
  Send(d, clip);
  const auto requests = d.peer.requests();
  ASSERT_EQ(requests.size(), 1u);
  const Config& config =
      *VoxClient::_Instance(d.engine())->_speechRecognitionManager->CurrentConfig();
  EXPECT_EQ(requests[0].body, SpeechRecognitionManager::BuildRequestBody(
                                  *clip, config, nullptr, config.defaultLanguage,
                                  VoxClient::_Instance(d.engine())->automaticPunctuation,
                                  VoxClient::_Instance(d.engine())->spokenPunctuation));
  EXPECT_EQ(d.FieldText(), "buy milk");
}

}  // namespace
}  // namespace vn::test
