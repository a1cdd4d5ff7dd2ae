/*
 * Writes a recognition request as JSON text. The configuration goes through an ordered JSON value,
 * while Base64 audio is put into the output string as it is, between a fixed head and tail. The
 * overload without an appender checks the content first and hands it to the other one; content
 * with other characters takes the slower way through the JSON writer.
 */
#include "speech/RecognitionRequest.h"

#include <array>

#include <nlohmann/json.hpp>

namespace vn {

namespace {

using nlohmann::ordered_json;

// By default dump throws on invalid UTF-8; the replace handler keeps it from doing so.
std::string Dump(const ordered_json& value) {
  return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Base64 text needs no escaping inside a JSON string.
bool IsBase64(const std::string& text) {
  static const auto table = [] {
    std::array<bool, 256> t{};
    for (unsigned char c :
         std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="))
      t[c] = true;
    return t;
  }();
  // The cast matters where char is signed: byte 0xC3 would otherwise index the table at -61.
  for (char c : text)
    if (!table[static_cast<unsigned char>(c)]) return false;
  return true;
}

std::string ConfigJson(const RecognitionConfig& c) {
  ordered_json contexts = ordered_json::array();
  for (const SpeechContext& context : c.speechContexts)
    contexts.push_back(ordered_json{{"phrases", context.phrases}});
  ordered_json config;
  config["encoding"] = c.encoding;
  config["sampleRateHertz"] = c.sampleRateHertz;
  config["languageCode"] = c.languageCode;
  config["maxAlternatives"] = c.maxAlternatives;
  config["profanityFilter"] = c.profanityFilter;
  config["speechContexts"] = std::move(contexts);
  config["enableWordTimeOffsets"] = c.enableWordTimeOffsets;
  if (c.enableAutomaticPunctuation) config["enableAutomaticPunctuation"] = true;
  if (c.enableSpokenPunctuation) config["enableSpokenPunctuation"] = true;
  return Dump(config);
}

}  // namespace

std::string ToJson(const RecognitionRequest& request) {
  // The audio content is megabytes of Base64; writing it straight spares the escape scan.
  const std::string& content = request.audio.content;
  if (IsBase64(content))
    return ToJson(request, content.size(), [&content](std::string& out) { out += content; });
  return "{\"config\":" + ConfigJson(request.config) +
         ",\"audio\":{\"content\":" + Dump(ordered_json(content)) + "}}";
}

std::string ToJson(const RecognitionRequest& request, std::size_t contentSize,
                   const std::function<void(std::string&)>& appendContent) {
  const std::string head =
      "{\"config\":" + ConfigJson(request.config) + ",\"audio\":{\"content\":\"";
  constexpr std::string_view kTail = "\"}}";
  std::string out;
  // With an exact contentSize the string is allocated once; a wrong one costs only time or memory.
  out.reserve(head.size() + contentSize + kTail.size());
  out += head;
  // The appended text is not escaped, so a quote or backslash in it would break the JSON.
  appendContent(out);
  out += kTail;
  return out;
}

}  // namespace vn
