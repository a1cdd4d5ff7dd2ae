/*
 * Checks the conversion between the speech records and their JSON, and the name tables of the
 * enums that go with them. Requests are compared as text, since field order and omitted fields
 * matter there, while replies are parsed from literal bodies and read back field by field.
 * Malformed replies must end in one exception type, whereas unknown names and indexes give an
 * empty result instead of throwing.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "speech/LanguageCode.h"
#include "speech/RecognitionRequest.h"
#include "speech/RecognitionResponse.h"
#include "speech/SpeechEnums.h"

namespace vn {
namespace {

TEST(RecognitionRequestTest, WritesTheFieldsInRecordOrderAndNothingElse) {
  RecognitionRequest request;
  // The two contexts differ on purpose: the first has two phrases, the second has none and must
  // still be written, with an empty phrases array. The accented phrase is given as UTF-8 bytes.
  request.config = {"LINEAR16", 16000, "cmn-Hans-CN",
                    2,          true,  {{{"buy milk", "\xC3\xA9t\xC3\xA9"}}, {{}}},
                    false};
  request.audio.content = "UklGRg==";
  EXPECT_EQ(
      ToJson(request),
      R"({"config":{"encoding":"LINEAR16","sampleRateHertz":16000,"languageCode":"cmn-Hans-CN",)"
      R"("maxAlternatives":2,"profanityFilter":true,"speechContexts":[{"phrases":["buy milk",)"
      "\"\xC3\xA9t\xC3\xA9\"]},{\"phrases\":[]}],"
      R"("enableWordTimeOffsets":false},"audio":{"content":"UklGRg=="}})");
}

TEST(RecognitionRequestTest, PunctuationFieldsFollowTheOthersOnlyWhenAskedFor) {
  RecognitionRequest request;
  request.config.enableSpokenPunctuation = true;
  const std::string spoken = ToJson(request);
  // The closing brace in the searched text pins the field as the last one in config, directly
  // after enableWordTimeOffsets.
  EXPECT_NE(spoken.find(R"("enableWordTimeOffsets":false,"enableSpokenPunctuation":true})"),
            std::string::npos)
      << spoken;
  EXPECT_EQ(spoken.find("enableAutomaticPunctuation"), std::string::npos) << spoken;
  request.config.enableAutomaticPunctuation = true;
  const std::string both = ToJson(request);
  // Automatic punctuation was switched on second but is written first, so the order comes from the
  // record and not from the order of assignment.
  EXPECT_NE(both.find(R"("enableAutomaticPunctuation":true,"enableSpokenPunctuation":true})"),
            std::string::npos)
      << both;
}

TEST(RecognitionRequestTest, EmptyContextsAreAnEmptyArrayAndBadUtf8IsReplaced) {
  RecognitionRequest request;
  // The byte 0xFF can't occur in valid UTF-8. It is expected to come out as U+FFFD, the bytes EF
  // BF BD, with its neighbours a and z intact.
  request.config.speechContexts = {{{"a\xFFz"}}};
  const std::string json = ToJson(request);
  EXPECT_NE(json.find("\"a\xEF\xBF\xBDz\""), std::string::npos) << json;
  request.config.speechContexts.clear();
  EXPECT_NE(ToJson(request).find("\"speechContexts\":[]"), std::string::npos);
}

TEST(RecognitionRequestTest, ContentThatIsNotBase64IsStillEscaped) {
  RecognitionRequest request;
  request.audio.content = "a\"b\n";
  const std::string json = ToJson(request);
  // In the raw literal the backslashes are real characters, so this checks the escaped text;
  // parsing it back below checks that the original quote and newline are recovered.
  EXPECT_TRUE(json.ends_with(R"("audio":{"content":"a\"b\n"}})")) << json;
  EXPECT_EQ(nlohmann::json::parse(json)["audio"]["content"], "a\"b\n");
}

TEST(RecognitionResponseTest, ReadsAServiceReply) {
  // The reply also carries fields such as resultEndTime and requestId, whose presence must not
  // make parsing fail. The second alternative has no confidence, which reads as 0.0, and its
  // leading space must survive.
  const RecognitionResponse reply = ParseRecognitionResponse(R"({"results":[
      {"alternatives":[{"transcript":"buy milk","confidence":0.93,
                        "words":[{"startTime":"0s","endTime":"0.5s","word":"buy"}]},
                       {"transcript":" by milk"}],
       "resultEndTime":"2.5s","languageCode":"en-gb"},
      {"alternatives":[{"transcript":"and bread"}]}],
      "totalBilledTime":"3s","requestId":"123"})");
  ASSERT_EQ(reply.results.size(), 2u);
  ASSERT_EQ(reply.results[0].alternatives.size(), 2u);
  const SpeechRecognitionAlternative& top = reply.results[0].alternatives[0];
  EXPECT_EQ(top.transcript, "buy milk");
  EXPECT_DOUBLE_EQ(top.confidence, 0.93);
  ASSERT_EQ(top.words.size(), 1u);
  EXPECT_EQ(top.words[0].endTime, "0.5s");
  EXPECT_EQ(reply.results[0].alternatives[1].transcript, " by milk");
  EXPECT_DOUBLE_EQ(reply.results[0].alternatives[1].confidence, 0.0);
  EXPECT_EQ(reply.results[1].alternatives[0].transcript, "and bread");
}

TEST(RecognitionResponseTest, AbsentOrNullArraysAreEmpty) {
  // The last body has the word "results" as a value, not as a key, so a plain text search for it
  // would be misled.
  for (const char* body : {R"({})", R"({"results":null})", R"({"results":[{}]})",
                           R"({"results":[{"alternatives":null}]})", R"({"note":"results"})"}) {
    const RecognitionResponse reply = ParseRecognitionResponse(body);
    // This loop passes without checking anything when results is empty; the bodies with an element
    // in the array are the ones that exercise it.
    for (const auto& r : reply.results) EXPECT_TRUE(r.alternatives.empty()) << body;
  }
  EXPECT_TRUE(ParseRecognitionResponse(R"({"note":"results"})").results.empty());
}

TEST(RecognitionResponseTest, RejectsRepliesOfTheWrongShape) {
  std::string deep = "1";  // an unknown field nested past the depth limit
  // Each pass adds one object around the text, so two passes give {"x":{"x":1}} and the loop ends
  // 200 levels deep.
  for (int i = 0; i < 200; ++i) deep = "{\"x\":" + deep + "}";
  // In order: text that is not JSON, an empty body, a top-level array, an object in place of the
  // results array, a number in place of a result, a wrongly typed transcript and confidence,
  // excessive nesting in an unknown field, and invalid UTF-8. The explicit std::string wrappers
  // give the list a single element type.
  for (const std::string& body :
       {std::string("results"), std::string(""), std::string("[\"results\"]"),
        std::string(R"({"results":{}})"), std::string(R"({"results":[1]})"),
        std::string(R"({"results":[{"alternatives":[{"transcript":5}]}]})"),
        std::string(R"({"results":[{"alternatives":[{"confidence":"high"}]}]})"),
        std::string(R"({"results":[],"x":)") + deep + "}", std::string("{\"results\":\"\xFF\"}")})
    EXPECT_THROW(ParseRecognitionResponse(body), ReplyFormatError) << body;
}

TEST(OperationResponseTest, ReadsPendingAndFinishedOperations) {
  EXPECT_EQ(ParseOperationLongRecognizeResponse(R"({"name":"7421"})").name, "7421");

  const OperationResponse pending = ParseOperationResponse(
      R"({"name":"7421","metadata":{"@type":"type.googleapis.com/x","progressPercent":50,)"
      R"("startTime":"2024-01-01T00:00:00Z"},"done":false})");
  EXPECT_EQ(pending.name, "7421");
  EXPECT_FALSE(pending.done);
  EXPECT_EQ(pending.metadata.type, "type.googleapis.com/x");
  EXPECT_EQ(pending.metadata.progressPercent, 50);
  // A missing error field reads as JSON null, which is how a caller can tell that the operation
  // has not failed.
  EXPECT_TRUE(pending.error.is_null());

  const OperationResponse finished = ParseOperationResponse(
      R"({"name":"7421","done":true,"response":{"@type":"t",)"
      R"("results":[{"alternatives":[{"transcript":"hello"}]}],"totalBilledTime":"15s"}})");
  EXPECT_TRUE(finished.done);
  ASSERT_EQ(finished.response.results.size(), 1u);
  EXPECT_EQ(finished.response.results[0].alternatives[0].transcript, "hello");
  EXPECT_EQ(finished.response.totalBilledTime, "15s");

  const OperationResponse failed =
      ParseOperationResponse(R"({"name":"7421","done":true,"error":{"code":3,"message":"bad"}})");
  // The error is kept as a JSON value, so its members are looked up by key.
  EXPECT_EQ(failed.error["message"], "bad");
  // A field that is present with the wrong type is rejected, unlike an absent one: metadata must
  // not be an array, and done must not be a string.
  EXPECT_THROW(ParseOperationResponse(R"({"name":"x","metadata":[]})"), ReplyFormatError);
  EXPECT_THROW(ParseOperationResponse(R"({"name":"x","done":"yes"})"), ReplyFormatError);
}

TEST(LanguageCodeTest, MembersAreNumberedInTableOrder) {
  struct Case {
    int index;
    const char* name;
    const char* tag;
  };
  for (const Case& c :
       {Case{0, "ru_RU", "ru-RU"}, Case{1, "en_GB", "en-GB"}, Case{6, "af_ZA", "af-ZA"},
        Case{12, "cmn_Hans_CN", "cmn-Hans-CN"}, Case{17, "et_ES", "et-ES"}, Case{20, "EL", "EL"},
        Case{24, "ID", "ID"}, Case{30, "NO", "NO"}, Case{36, "es_ES", "es-ES"},
        Case{40, "VI", "VI"}, Case{41, "cmn_Hant_TW", "cmn-Hant-TW"}}) {
    // The lookup gives an optional, so it is asserted before being dereferenced below.
    const auto code = LanguageCodeAt(c.index);
    ASSERT_TRUE(code) << c.index;
    EXPECT_EQ(ToString(*code), c.name);
    EXPECT_EQ(LanguageTag(*code), c.tag);
    EXPECT_EQ(ParseLanguageCode(c.name), code);
    // Parsing accepts both spellings, the member name with underscores and the tag with hyphens,
    // and both must lead to the same member.
    EXPECT_EQ(ParseLanguageCode(c.tag), code);
  }
  // Index 41 is the last member, so 42 is the first value past the end.
  EXPECT_FALSE(LanguageCodeAt(42));
  EXPECT_FALSE(LanguageCodeAt(-1));
}

TEST(LanguageCodeTest, ParsingIgnoresCaseAndRejectsOtherText) {
  EXPECT_EQ(ParseLanguageCode("DE-de"), LanguageCode::de_DE);
  EXPECT_EQ(ParseLanguageCode("el"), LanguageCode::EL);
  // A match must cover the whole text: a bare language, a trailing space and the first part of
  // cmn-Hans-CN all fail. "el" passes above because EL is a complete member name.
  for (const char* text : {"", "de", "de_DE ", "zz_ZZ", "cmn-Hans"})
    EXPECT_FALSE(ParseLanguageCode(text)) << text;
}

TEST(SpeechEnumsTest, NamesRoundTripAndUnknownNamesAreRejected) {
  EXPECT_EQ(ToString(AudioEncoding::SPEEX_WITH_HEADER_BYTE), "SPEEX_WITH_HEADER_BYTE");
  // Pins the numeric value, which would shift if a member were inserted ahead of it without
  // explicit numbering.
  EXPECT_EQ(static_cast<int>(AudioEncoding::OGG_OPUS), 6);
  EXPECT_EQ(ParseAudioEncoding("LINEAR16"), AudioEncoding::LINEAR16);
  EXPECT_EQ(ParseGoogleNetworkType("SPEECH_LONGRECOGNIZE"),
            GoogleNetworkType::SPEECH_LONGRECOGNIZE);
  EXPECT_EQ(ToString(NetworkRequestStatus::WAITING_FOR_SEND), "WAITING_FOR_SEND");
  // Unlike language codes, encoding names are matched with case.
  EXPECT_FALSE(ParseAudioEncoding("linear16"));
  EXPECT_FALSE(ParseGoogleNetworkType(""));
}

}  // namespace
}  // namespace vn
