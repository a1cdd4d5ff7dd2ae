/*
 * Checks the forms in which a recognize request may arrive: where the key stands, how names,
 * enums, numbers and nulls are written in the JSON, and which forms are refused. Each test starts
 * one LocalSpeechd and sends it a table of cases that vary the form around one clip. The key test
 * posts through PostRaw, since it has to choose query and headers itself. The other two use the
 * Post of LocalSpeechd and add query parameters behind the key.
 */
#include <gtest/gtest.h>

#include "speechd/LocalSpeechd.h"
#include "speechd/SpeechClips.h"

namespace vn::testing_support {
namespace {

using nlohmann::json;

constexpr const char* kRecognize = "/v1/speech:recognize";

// A POST with the path (query and all) and headers as given, which LocalSpeechd's own helpers
// do not let a test choose.
HttpReply PostRaw(const LocalSpeechd& speechd, const std::string& target, const std::string& body,
                  const httplib::Headers& headers = {}) {
  httplib::Client client("127.0.0.1", speechd.port());
  client.set_read_timeout(60, 0);
  HttpReply reply;
  auto result = client.Post(target, headers, body, "application/json");
  // Without an answer from the server the reply goes back as it was constructed, and the caller's
  // status check reports the case.
  if (!result) return reply;
  reply.status = result->status;
  reply.text = result->body;
  // Exceptions are off, so a body that is not JSON becomes a discarded value; the raw text is
  // already stored for the failure message.
  reply.body = json::parse(result->body, nullptr, false);
  return reply;
}

TEST(SpeechdRequestForms, TheKeyIsTakenFromTheQueryOrTheHeaderButNotTwoDifferentOnes) {
  SpeechClips clips;
  LocalSpeechd speechd;
  const std::string body = RequestFor(clips.Flite("call me")).dump();
  const std::string path = kRecognize;
  const std::string good = kTestKey;
  // One wrong key, an empty one, or one that merely begins with the right key gives 403. Two keys
  // that differ give 400 even though one of them is right, whether they come from query and header
  // or both from the query; two equal ones pass.
  struct Case {
    const char* name;
    std::string target;
    httplib::Headers headers;
    int status;
  } cases[] = {
      {"query", path + "?key=" + good, {}, 200},
      {"header", path, {{"X-Goog-Api-Key", good}}, 200},
      {"header in lower case", path, {{"x-goog-api-key", good}}, 200},
      {"both, equal", path + "?key=" + good, {{"X-Goog-Api-Key", good}}, 200},
      {"both, different", path + "?key=" + good, {{"X-Goog-Api-Key", "other"}}, 400},
      {"wrong key in the header, none in the query", path, {{"X-Goog-Api-Key", "other"}}, 403},
      {"the query twice, different", path + "?key=" + good + "&key=other", {}, 400},
      {"a key longer than the right one", path, {{"X-Goog-Api-Key", good + "x"}}, 403},
      {"an empty header", path, {{"X-Goog-Api-Key", ""}}, 403},
  };
  for (const Case& c : cases) {
    const HttpReply reply = PostRaw(speechd, c.target, body, c.headers);
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.text;
    if (c.status == 200) {
      EXPECT_EQ(reply.Top(), "call me") << c.name;
    } else {
      // The JSON error repeats the HTTP status as a number, so a client that reads only the body
      // learns the same code.
      EXPECT_EQ(reply.body["error"]["code"], c.status) << c.name << ": " << reply.text;
    }
  }
  // The operations endpoint checks the header the same way.
  httplib::Client client("127.0.0.1", speechd.port());
  // 404 and not 403 shows that the key in the header was accepted and only the operation is
  // unknown.
  auto unknown = client.Get("/v1/operations/123", {{"X-Goog-Api-Key", good}});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

TEST(SpeechdRequestForms, EveryFormOfTheMappingDecodesTheSameAsTheAppsOwn) {
  SpeechClips clips;
  LocalSpeechd speechd;
  const json own = RequestFor(clips.Flite("please call the dentist"));
  // Only the audio is taken from the app's own request; each case writes the config around it
  // anew, so a difference in the result comes from the form.
  const std::string content = own["audio"]["content"];
  const std::string key = std::string("?key=") + kTestKey;
  struct Case {
    const char* name;
    json body;
    std::string query;
  } cases[] = {
      {"enum by number",
       {{"config", {{"encoding", 1}, {"sampleRateHertz", 16000}, {"languageCode", "en-US"}}},
        {"audio", {{"content", content}}}},
       "&$alt=json;enum-encoding=int"},
      {"snake_case names",
       {{"config",
         {{"encoding", "LINEAR16"},
          {"sample_rate_hertz", 16000},
          {"language_code", "en-US"},
          {"max_alternatives", 1},
          {"enable_word_time_offsets", false},
          {"speech_contexts", json::array({{{"phrases", json::array()}}})}}},
        {"audio", {{"content", content}}}},
       ""},
      {"null for absent fields, an integer as a string, fields the decoder does not use",
       {{"config",
         {{"encoding", nullptr},
          {"sampleRateHertz", "16000"},
          {"languageCode", "en-US"},
          {"maxAlternatives", nullptr},
          {"useEnhanced", true},
          {"model", "default"},
          {"metadata", {{"interactionType", 8}, {"microphoneDistance", "NEARFIELD"}}}}},
        {"audio", {{"content", content}, {"uri", nullptr}}}},
       "&alt=json"},
  };
  for (const Case& c : cases) {
    // The extra text travels with the key argument: a case with "&alt=json" sends the key followed
    // by one more query parameter.
    const HttpReply reply = speechd.Post(kRecognize, c.body.dump(), kTestKey + c.query);
    ASSERT_EQ(reply.status, 200) << c.name << ": " << reply.text;
    EXPECT_EQ(reply.Top(), "please call the dentist") << c.name;
    // The end time is the length of the clip, so every form must have led to the same samples at
    // the same rate.
    EXPECT_EQ(reply.body["results"][0]["resultEndTime"], "1.520s") << c.name;
  }
}

TEST(SpeechdRequestForms, WhatTheMappingDoesNotAllowIsRefusedAsTheServiceDoes) {
  SpeechClips clips;
  LocalSpeechd speechd;
  const json good = RequestFor(clips.Flite("call me"));
  // Works on a copy, so the cases do not affect each other. The pointer replaces a field that
  // exists and adds one that does not: "/config/encoding" changes the encoding, "/extra" creates a
  // new top-level field.
  auto with = [&](const char* pointer, json value) {
    json r = good;
    r[json::json_pointer(pointer)] = std::move(value);
    return r.dump();
  };
  const std::string badEncoding =
      "Invalid value at 'config.encoding' "
      "(type.googleapis.com/google.cloud.speech.v1.RecognitionConfig.AudioEncoding)";
  // The message is a part of the expected text. Its paths are in snake_case even when the request
  // used the other form: a bad useEnhanced is reported at config.use_enhanced. 4294967297 is 2^32
  // + 1, which cut down to 32 bits would be 1 and pass as a valid count, so it has to be refused
  // before any narrowing. Encoding 2 is a known number and gets a different message from 99 and
  // -1.
  struct Case {
    const char* name;
    std::string body;
    std::string query;
    std::string message;
  } cases[] = {
      {"unknown enum name", with("/config/encoding", "LINEAR17"), "", badEncoding},
      {"unknown enum number", with("/config/encoding", 99), "", badEncoding},
      {"a negative enum number", with("/config/encoding", -1), "", badEncoding},
      {"an enum known but not decoded, by number", with("/config/encoding", 2), "",
       "LINEAR16 audio only"},
      {"unknown field in the config", with("/config/sampleRate", 16000), "",
       "Unknown name \"sampleRate\" at 'config': Cannot find field."},
      {"unknown field at the top", with("/extra", 1), "",
       "Unknown name \"extra\": Cannot find field."},
      {"unknown field in a speech context",
       with("/config/speechContexts", json::parse(R"([{"words":[]}])")), "",
       "Unknown name \"words\" at 'config.speech_contexts[0]'"},
      {"one field under both names", with("/config/sample_rate_hertz", 16000), "",
       "Duplicate field"},
      {"a text for a flag of a field not decoded", with("/config/useEnhanced", "yes"), "",
       "Invalid value at 'config.use_enhanced'"},
      {"a fraction for an integer", with("/config/sampleRateHertz", 16000.5), "",
       "Invalid value at 'config.sample_rate_hertz'"},
      {"a number beyond 32 bits", with("/config/maxAlternatives", 4294967297LL), "",
       "Invalid value at 'config.max_alternatives'"},
      {"an output other than JSON", good.dump(), "&$alt=proto", "JSON only"},
  };
  for (const Case& c : cases) {
    const HttpReply reply = speechd.Post(kRecognize, c.body, kTestKey + c.query);
    EXPECT_EQ(reply.status, 400) << c.name << ": " << reply.text;
    EXPECT_EQ(reply.body["error"]["status"], "INVALID_ARGUMENT") << c.name;
    EXPECT_NE(reply.body["error"].value("message", "").find(c.message), std::string::npos)
        << c.name << ": " << reply.text;
  }
}

}  // namespace
}  // namespace vn::testing_support
