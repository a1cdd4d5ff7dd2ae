#include <gtest/gtest.h>

#include "speechd/LocalSpeechd.h"
#include "speechd/SpeechClips.h"

namespace vn::testing_support {
namespace {

using nlohmann::json;

constexpr const char* kRecognize = "/v1/speech:recognize";

// One clip, three requests: the rules apply only when asked for, and only to the text.
TEST(SpeechdPunctuation, TheTranscriptIsWrittenTextOnlyWhenTheRequestAsks) {
  SpeechClips clips;
  LocalSpeechd speechd;
  const auto wav =
      clips.Flite("please call the dentist new paragraph buy milk and bread after work");
  struct Case {
    const char* name;
    bool automatic;
    bool spoken;
    const char* transcript;
  } cases[] = {
      {"neither", false, false,
       "please call the dentist new paragraph buy milk and bread after work"},
      {"spoken", false, true, "please call the dentist\n\nBuy milk and bread after work"},
      {"both", true, true, "Please call the dentist.\n\nBuy milk and bread after work."},
  };
  for (const Case& c : cases) {
    json request = RequestFor(wav);
    if (c.automatic) request["config"]["enableAutomaticPunctuation"] = true;
    if (c.spoken) request["config"]["enableSpokenPunctuation"] = true;
    request["config"]["enableWordTimeOffsets"] = true;
    const HttpReply reply = speechd.Post(kRecognize, request);
    ASSERT_EQ(reply.status, 200) << c.name << ": " << reply.text;
    EXPECT_EQ(reply.Top(), c.transcript) << c.name;
    // The words stay the words heard, as the decoder timed them.
    const json& words = reply.body["results"][0]["alternatives"][0]["words"];
    ASSERT_EQ(words.size(), 12u) << c.name << ": " << reply.text;
    EXPECT_EQ(words[4]["word"], "new") << c.name;
  }
}

// A pause is timed as long as it was, so it ends the sentence and the words after it keep
// their place in the clip.
TEST(SpeechdPunctuation, APauseEndsTheSentenceAndTheWordsAfterItKeepTheirTimes) {
  SpeechClips clips;
  LocalSpeechd speechd;
  const auto first = clips.Flite("buy milk and bread");
  const double firstSeconds = static_cast<double>(SpeechClips::Bytes(first).size() - 44) / 32000;
  json request =
      RequestFor(clips.Join({first, clips.Silence(1.0), clips.Flite("what time is it")}));
  request["config"]["enableAutomaticPunctuation"] = true;
  request["config"]["enableWordTimeOffsets"] = true;
  const HttpReply reply = speechd.Post(kRecognize, request);
  ASSERT_EQ(reply.status, 200) << reply.text;
  EXPECT_EQ(reply.Top(), "Buy milk and bread. What time is it?");
  const json& words = reply.body["results"][0]["alternatives"][0]["words"];
  ASSERT_EQ(words.size(), 8u) << reply.text;
  EXPECT_EQ(words[4]["word"], "what");
  EXPECT_GE(std::stod(words[4]["startTime"].get<std::string>()), firstSeconds + 1.0) << reply.text;
}

TEST(SpeechdPunctuation, AFlagOfTheWrongKindIsRefused) {
  SpeechClips clips;
  LocalSpeechd speechd;
  json request = RequestFor(clips.Flite("buy milk"));
  request["config"]["enableSpokenPunctuation"] = "yes";
  const HttpReply reply = speechd.Post(kRecognize, request);
  EXPECT_EQ(reply.status, 400) << reply.text;
}

}  // namespace
}  // namespace vn::testing_support
