/*
 * Tests the recognition service from end to end over HTTP with synthesized speech, and the phrase
 * helpers behind its hints by direct calls. Most tests start a LocalSpeechd, build a request from
 * a clip with RequestFor, alter a field or two and compare the reply. Synchronous requests carry
 * their result in the answer, while long-running ones return a name that is polled until the
 * operation is done. Tests that need a short expiry, a single worker or a word list change the
 * server options before the start.
 */
#include <gtest/gtest.h>

#include <set>

#include "speechd/LocalSpeechd.h"
#include "speechd/PhraseHints.h"
#include "speechd/SpeechClips.h"

namespace vn::testing_support {
namespace {

using nlohmann::json;

constexpr const char* kRecognize = "/v1/speech:recognize";
constexpr const char* kLongRunning = "/v1/speech:longrunningrecognize";

// Takes its argument by value, so the reply of the caller is untouched. The id is left out because
// replies are compared whole and it is not part of the recognition result.
json WithoutRequestId(json body) {
  body.erase("requestId");
  return body;
}

TEST(SpeechdRecognize, AFliteSentenceComesOutExactInEveryAudioLayout) {
  SpeechClips clips;
  LocalSpeechd speechd;
  const std::string text = "please call the dentist";
  // The same sentence in three layouts must give the same text, end time and billed time, so
  // neither the sample rate nor the channel count may leak into the times. The language is asked
  // for as en-GB and comes back in lower case.
  struct Case {
    const char* name;
    std::filesystem::path wav;
    int rate;
    bool headerless;
  } cases[] = {
      {"16 kHz mono WAV", clips.Flite(text), 16000, false},
      {"44.1 kHz stereo WAV", clips.Flite(text, 44100, 2), 44100, false},
      {"16 kHz LINEAR16 without a header", clips.Flite(text), 16000, true},
  };
  for (const Case& c : cases) {
    json request = RequestFor(c.wav, c.rate, "en-GB");
    if (c.headerless) {
      auto bytes = SpeechClips::Bytes(c.wav);
      // Drops the 44 bytes of the WAV header. Only samples are left, so the rate and the encoding
      // can come from nowhere but the request.
      bytes.erase(bytes.begin(), bytes.begin() + 44);
      request["audio"]["content"] = Base64(bytes);
    }
    const HttpReply reply = speechd.Post(kRecognize, request);
    ASSERT_EQ(reply.status, 200) << c.name << ": " << reply.text;
    EXPECT_EQ(reply.Top(), text) << c.name;
    const json& result = reply.body["results"][0];
    const double confidence = result["alternatives"][0]["confidence"];
    EXPECT_GT(confidence, 0.5) << c.name;
    EXPECT_LE(confidence, 1.0) << c.name;
    EXPECT_EQ(result["languageCode"], "en-gb") << c.name;
    EXPECT_EQ(result["resultEndTime"], "1.520s") << c.name;
    // Billed time is rounded up to whole seconds: 1.52 s counts as 2 s.
    EXPECT_EQ(reply.body["totalBilledTime"], "2s") << c.name;
  }
}

TEST(SpeechdRecognize, SilenceAnswersWithoutResults) {
  SpeechClips clips;
  LocalSpeechd speechd;
  const HttpReply reply = speechd.Post(kRecognize, RequestFor(clips.Silence(1.5)));
  ASSERT_EQ(reply.status, 200) << reply.text;
  // Silence leaves the field out altogether instead of sending an empty list, yet its 1.5 s are
  // still billed as 2 s.
  EXPECT_FALSE(reply.body.contains("results")) << reply.text;
  EXPECT_EQ(reply.body["totalBilledTime"], "2s");
}

// Also with words of the user's notes, which the decoders take in once, at their start.
TEST(SpeechdRecognize, TheSameClipGivesTheSameReplyTwiceAndAfterOtherClips) {
  SpeechClips clips;
  speechd::ServerOptions options = TestServerOptions();
  options.words = {{"kwintessa", false}, {"brennick", true}};
  LocalSpeechd speechd(std::move(options));
  // Four alternatives are asked for, so the comparison below covers the lower-ranked guesses and
  // their order as well as the best one.
  const json dentist = RequestFor(clips.Flite("please call the dentist"), 16000, "en-US", 4);
  const json milk = RequestFor(clips.Espeak("buy milk and bread after work"), 16000, "en-US", 4);
  const json silence = RequestFor(clips.Silence(2), 16000, "en-US", 4);
  const json name = RequestFor(clips.Flite("please call kwintessa tomorrow"), 16000, "en-US", 4);
  const json first = WithoutRequestId(speechd.Post(kRecognize, dentist).body);
  // Without this check two equal error replies would pass as equal results.
  ASSERT_TRUE(first.contains("results")) << first.dump();
  // The clips in between include the same clip, silence and one with a word from the list.
  // Anything a decoder kept from an earlier request would show as a difference from the first
  // reply.
  for (const json* between : {&dentist, &milk, &silence, &name, &milk}) {
    speechd.Post(kRecognize, *between);
    EXPECT_EQ(WithoutRequestId(speechd.Post(kRecognize, dentist).body), first);
  }
}

TEST(SpeechdRecognize, AlternativesAreDistinctBoundedAndOnlyTheFirstHasAConfidence) {
  SpeechClips clips;
  LocalSpeechd speechd;
  const auto wav = clips.Flite("please call the dentist");
  // 0 is allowed and behaves as 1, which is why the upper bound below is max(max, 1).
  for (int max : {0, 1, 3, 10}) {
    const HttpReply reply = speechd.Post(kRecognize, RequestFor(wav, 16000, "en-US", max));
    ASSERT_EQ(reply.status, 200) << reply.text;
    const json& alternatives = reply.body["results"][0]["alternatives"];
    EXPECT_GE(alternatives.size(), 1u);
    EXPECT_LE(alternatives.size(), static_cast<size_t>(std::max(max, 1))) << max;
    std::set<std::string> seen;
    for (size_t i = 0; i < alternatives.size(); ++i) {
      // insert reports false for a transcript already seen, so a repeated alternative fails here.
      EXPECT_TRUE(seen.insert(alternatives[i]["transcript"]).second) << reply.text;
      EXPECT_EQ(alternatives[i].contains("confidence"), i == 0) << reply.text;
    }
    if (max >= 3) {
      // Makes sure that asking for several does give several; otherwise the checks for distinct
      // transcripts would hold with a single one.
      EXPECT_GE(alternatives.size(), 2u) << reply.text;
    }
  }
}

TEST(SpeechdRecognize, WordTimesFollowTheWordsWhenAskedFor) {
  SpeechClips clips;
  LocalSpeechd speechd;
  json request = RequestFor(clips.Flite("please call the dentist"));
  request["config"]["enableWordTimeOffsets"] = true;
  const HttpReply reply = speechd.Post(kRecognize, request);
  const json& words = reply.body["results"][0]["alternatives"][0]["words"];
  ASSERT_EQ(words.size(), 4u) << reply.text;
  EXPECT_EQ(words[0]["word"], "please");
  EXPECT_EQ(words[3]["word"], "dentist");
  // stod stops at the first character that is not part of the number, so the unit needs no
  // stripping: "0.46s" gives 0.46.
  auto seconds = [](const json& d) { return std::stod(d.get<std::string>()); };  // "0.46s"
  double previousEnd = 0;
  for (const json& w : words) {
    // Words may touch but not overlap: each starts at or after the end of the one before, and each
    // has a length above zero.
    EXPECT_GE(seconds(w["startTime"]), previousEnd) << reply.text;
    EXPECT_GT(seconds(w["endTime"]), seconds(w["startTime"])) << reply.text;
    previousEnd = seconds(w["endTime"]);
  }
  // The last word ends within the clip, which is 1.52 s long.
  EXPECT_LE(previousEnd, 1.52);
}

TEST(SpeechdHints, PhrasesWinWhenTheyFitTheAudioAndOnlyThen) {
  SpeechClips clips;
  LocalSpeechd speechd;
  // Each clip is sent with and without phrases. In the third case the hint is written with a
  // capital, a digit and a word that is not in the dictionary, and must still match "pick up the
  // children at three", so the unknown word is left out without losing the rest of the phrase.
  struct Case {
    const char* name;
    std::filesystem::path wav;
    std::vector<std::string> phrases;
    std::string expected;
    bool dictationMisses;  // so the hint is what makes the difference
  } cases[] = {
      {"espeak-ng phrase, hinted",
       clips.Espeak("remind me to water the plants"),
       {"remind me to water the plants"},
       "remind me to water the plants",
       true},
      {"hint among others",
       clips.Espeak("the meeting is moved to thursday"),
       {"buy milk and bread after work", "the meeting is moved to thursday", "water the plants"},
       "the meeting is moved to thursday",
       true},
      {"capitals, digits and a word the dictionary lacks",
       clips.Espeak("pick up the children at three"),
       {"Pick up the children at 3 Xqzvbw!"},
       "pick up the children at three",
       true},
      {"hints that do not fit leave dictation first",
       clips.Flite("please call the dentist"),
       {"buy milk and bread after work", "remind me to water the plants"},
       "please call the dentist",
       false},
  };
  for (const Case& c : cases) {
    json request = RequestFor(c.wav, 16000, "en-US", 3);
    const HttpReply plain = speechd.Post(kRecognize, request);
    // One context that holds all phrases; the rest of the request stays as it was for the plain
    // reply, so the hint is the only difference.
    request["config"]["speechContexts"] = json::array({{{"phrases", c.phrases}}});
    const HttpReply hinted = speechd.Post(kRecognize, request);
    ASSERT_EQ(hinted.status, 200) << c.name << ": " << hinted.text;
    EXPECT_EQ(hinted.Top(), c.expected) << c.name << ": " << hinted.text;
    if (c.dictationMisses) {
      // If dictation alone got the sentence right, the case would not show that the hint does
      // anything.
      EXPECT_NE(plain.Top(), c.expected) << c.name;
    }
  }
}

TEST(SpeechdErrors, BadRequestsGetTheServiceErrorShape) {
  SpeechClips clips;
  LocalSpeechd speechd;
  const json good = RequestFor(clips.Flite("call me"));
  // Returns the text of a changed copy; the good request stays as it is for the next case.
  auto with = [&](const char* pointer, json value) {
    json r = good;
    r[json::json_pointer(pointer)] = std::move(value);
    return r.dump();
  };
  // Each body or key departs from a good request in one respect, so the message tells which check
  // caught it. Two cases sit just beyond a limit: 61 s of silence against one minute, and 10 x
  // 1024 x 1024 + 1 = 10485761 bytes against 10485760. The large body is only spaces and not valid
  // JSON either, but the message has to be the one about its size.
  struct Case {
    const char* name;
    std::string body;
    std::string key;
    int code;
    const char* status;
    const char* message;
  } cases[] = {
      {"wrong key", good.dump(), "not-the-key", 403, "PERMISSION_DENIED", "API key not valid"},
      {"no key", good.dump(), "", 403, "PERMISSION_DENIED", "missing a valid API key"},
      {"other language", with("/config/languageCode", "de-DE"), kTestKey, 400, "INVALID_ARGUMENT",
       "no model for language \"de-DE\""},
      {"no language", with("/config/languageCode", ""), kTestKey, 400, "INVALID_ARGUMENT",
       "language code"},
      {"malformed JSON", "{\"config\": {", kTestKey, 400, "INVALID_ARGUMENT", "Invalid JSON"},
      {"malformed Base64", with("/audio/content", "UklGR*=="), kTestKey, 400, "INVALID_ARGUMENT",
       "audio.content"},
      {"Base64 with a padding in the middle", with("/audio/content", "UklG=kZG"), kTestKey, 400,
       "INVALID_ARGUMENT", "audio.content"},
      {"no audio", with("/audio", json::object()), kTestKey, 400, "INVALID_ARGUMENT",
       "RecognitionAudio"},
      {"FLAC", with("/config/encoding", "FLAC"), kTestKey, 400, "INVALID_ARGUMENT",
       "LINEAR16 audio only"},
      {"rate unlike the header", with("/config/sampleRateHertz", 22050), kTestKey, 400,
       "INVALID_ARGUMENT", "match the value in the FLAC/WAV header (16000)"},
      {"too many alternatives", with("/config/maxAlternatives", 31), kTestKey, 400,
       "INVALID_ARGUMENT", "max_alternatives"},
      {"a number for a text", with("/config/languageCode", 7), kTestKey, 400, "INVALID_ARGUMENT",
       "language_code"},
      {"over a minute, synchronously", RequestFor(clips.Silence(61)).dump(), kTestKey, 400,
       "INVALID_ARGUMENT", "Sync input too long"},
      {"over 10 MB", std::string(10 * 1024 * 1024 + 1, ' '), kTestKey, 400, "INVALID_ARGUMENT",
       "payload size exceeds the limit: 10485760 bytes"},
  };
  for (const Case& c : cases) {
    const HttpReply reply = speechd.Post(kRecognize, c.body, c.key);
    EXPECT_EQ(reply.status, c.code) << c.name << ": " << reply.text;
    const json& error = reply.body["error"];
    // value falls back to 0 or an empty text when a field is missing, so an incomplete error
    // object fails the comparison for its case instead of throwing.
    EXPECT_EQ(error.value("code", 0), c.code) << c.name;
    EXPECT_EQ(error.value("status", ""), c.status) << c.name;
    EXPECT_NE(error.value("message", "").find(c.message), std::string::npos)
        << c.name << ": " << reply.text;
  }
  const HttpReply unknownPath = speechd.Get("/v1/speech:translate");
  EXPECT_EQ(unknownPath.status, 404);
  EXPECT_EQ(unknownPath.body["error"]["status"], "NOT_FOUND");
  // The operation does not exist either, but the missing key is answered first, so a caller
  // without one does not learn which names exist.
  const HttpReply keyless = speechd.Get("/v1/operations/1", "");
  EXPECT_EQ(keyless.status, 403);
  // The language is checked before the request is accepted: the error comes at once and not later
  // inside an operation.
  const HttpReply longRunningGerman =
      speechd.Post(kLongRunning, with("/config/languageCode", "de-DE"));
  EXPECT_EQ(longRunningGerman.status, 400) << longRunningGerman.text;
  EXPECT_NE(longRunningGerman.text.find("VOICENOTES_SPEECH_API_KEY"), std::string::npos);
}

TEST(SpeechdLongRunning, AnOperationIsPolledToDoneAndExpiresAfterwards) {
  SpeechClips clips;
  auto options = TestServerOptions();
  // Short enough for the test to outlast it, but still long enough to read the finished operation
  // a second time below.
  options.operationTtl = std::chrono::milliseconds(400);
  LocalSpeechd speechd(options);
  const HttpReply accepted =
      speechd.Post(kLongRunning, RequestFor(clips.Flite("please call the dentist")));
  ASSERT_EQ(accepted.status, 200) << accepted.text;
  const std::string name = accepted.body["name"];
  ASSERT_FALSE(name.empty());

  const HttpReply done = speechd.WaitForOperation(name);
  ASSERT_EQ(done.status, 200) << done.text;
  ASSERT_TRUE(done.body["done"].get<bool>()) << done.text;
  EXPECT_EQ(done.body["name"], name);
  EXPECT_EQ(done.body["metadata"]["progressPercent"], 100);
  EXPECT_FALSE(done.body.contains("error"));
  EXPECT_EQ(done.Top(), "please call the dentist") << done.text;
  EXPECT_EQ(speechd.Get("/v1/operations/" + name).status, 200);  // may be read again

  // Longer than the 400 ms for which a finished operation is kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const HttpReply expired = speechd.Get("/v1/operations/" + name);
  EXPECT_EQ(expired.status, 404) << expired.text;
  EXPECT_EQ(expired.body["error"]["status"], "NOT_FOUND");
  // A name that was never given out gets the same 404 as one that has expired.
  EXPECT_EQ(speechd.Get("/v1/operations/12345").status, 404);
}

TEST(SpeechdLongRunning, DecodesBeyondTheBoundAreAnswered429) {
  SpeechClips clips;
  auto options = TestServerOptions();
  // One worker and no place to wait: a single decode fills the server, and the next request has to
  // be turned away instead of queued.
  options.workers = 1;
  options.waiting = 0;
  LocalSpeechd speechd(options);
  // Long enough that the first decode is still running when the second request comes.
  const auto sentence = clips.Flite("remind me to water the plants after the meeting on thursday");
  const json request = RequestFor(clips.Join({sentence, sentence, sentence, sentence}));
  const HttpReply first = speechd.Post(kLongRunning, request);
  ASSERT_EQ(first.status, 200) << first.text;
  const HttpReply second = speechd.Post(kLongRunning, request);
  EXPECT_EQ(second.status, 429) << second.text;
  EXPECT_EQ(second.body["error"]["status"], "RESOURCE_EXHAUSTED");
  // Synchronous requests count against the same bound as long-running ones.
  const HttpReply sync = speechd.Post(kRecognize, request);
  EXPECT_EQ(sync.status, 429) << sync.text;

  // The refused requests must not have disturbed the first one, and once it is done its place is
  // free for another.
  EXPECT_TRUE(speechd.WaitForOperation(first.body["name"]).body.value("done", false));
  EXPECT_EQ(speechd.Post(kLongRunning, request).status, 200);  // room again
}

TEST(PhraseHints, NumbersAreSpelledOut) {
  // The cases cover the joints between groups: 115 has no "and", 21 no hyphen, and a group of
  // zeros is passed over, so 1000001 becomes "one million one" with no word for the thousands.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "zero"},
      {7, "seven"},
      {13, "thirteen"},
      {40, "forty"},
      {21, "twenty one"},
      {100, "one hundred"},
      {115, "one hundred fifteen"},
      {2024, "two thousand twenty four"},
      {1'000'001, "one million one"},
      {999'999'999,
       "nine hundred ninety nine million nine hundred ninety nine thousand nine "
       "hundred ninety nine"},
  };
  for (const auto& [n, words] : cases) EXPECT_EQ(speechd::SpellNumber(n), words) << n;
}

TEST(PhraseHints, PhrasesBecomeDictionaryWordsInLowerCase) {
  const std::set<std::string> dictionary = {"call",  "mom", "at",     "three",
                                            "don't", "go",  "twenty", "one"};
  auto known = [&](std::string_view w) { return dictionary.count(std::string(w)) > 0; };
  std::vector<std::string> unknown;
  // The first two become the same phrase and are kept once. "Zzyzx" is unknown and leaves no
  // phrase behind. Quotes around a word go while the apostrophe inside "don't" stays. "0021" is
  // read as 21, leading zeros ignored. In the last one the marks are dropped, and x and y are both
  // unknown.
  const auto phrases = speechd::GrammarPhrases(
      {"Call MOM at 3!", "call mom at 3", "Zzyzx", "'don't' go", "21", "call 0021", "<x> | y;"},
      known, unknown);
  // The phrases keep the order in which they were given, and so do the unknown words, which are
  // also put in lower case.
  EXPECT_EQ(phrases, (std::vector<std::string>{"call mom at three", "don't go", "twenty one",
                                               "call twenty one"}));
  EXPECT_EQ(unknown, (std::vector<std::string>{"zzyzx", "x", "y"}));
}

}  // namespace
}  // namespace vn::testing_support
