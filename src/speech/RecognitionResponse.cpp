/*
 * Turns JSON reply bodies into plain structs. Each public parser goes through Guarded, which
 * parses the body, checks its depth and outermost kind, runs the parser's own reading function on
 * the root and turns the library's exceptions into ReplyFormatError, so callers have one failure
 * type to catch for a bad reply. The small readers treat an absent field and a null one alike, and
 * fields they don't ask for are ignored.
 */
#include "speech/RecognitionResponse.h"

#include <nlohmann/json.hpp>

namespace vn {

namespace {

using nlohmann::json;

// The library parses without recursion, but reading and freeing deep values recurses.
constexpr int kMaxDepth = 64;

json ParseObject(std::string_view body) {
  json root;
  try {
    // The callback sees the depth while parsing runs, so a reply is given up before a deeply
    // nested value is built. ReplyFormatError is not a json::exception and passes the catch below
    // unchanged.
    root = json::parse(body, [](int depth, json::parse_event_t, json&) {
      if (depth > kMaxDepth) throw ReplyFormatError("reply nested too deeply");
      return true;
    });
  } catch (const json::exception& e) {
    throw ReplyFormatError(e.what());
  }
  if (!root.is_object()) throw ReplyFormatError("reply is not a JSON object");
  return root;
}

// A value of the wrong kind makes get throw the library's type error, which Guarded translates;
// called outside Guarded, that error would reach the caller as it is.
template <class T>
void Read(const json& object, const char* key, T& out) {
  auto it = object.find(key);
  if (it != object.end() && !it->is_null()) out = it->get<T>();
}

// The pointer leads into the given value and is good only while that value lives.
const json* Object(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  if (!it->is_object()) throw ReplyFormatError(std::string(key) + " is not an object");
  return &*it;
}

template <class F>
void ForEach(const json& object, const char* key, F each) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return;
  if (!it->is_array()) throw ReplyFormatError(std::string(key) + " is not an array");
  for (const json& item : *it) {
    if (!item.is_object()) throw ReplyFormatError(std::string(key) + " holds a non-object");
    each(item);
  }
}

std::vector<SpeechRecognitionResult> Results(const json& object) {
  std::vector<SpeechRecognitionResult> results;
  ForEach(object, "results", [&](const json& r) {
    SpeechRecognitionResult result;
    ForEach(r, "alternatives", [&](const json& a) {
      SpeechRecognitionAlternative alt;
      Read(a, "transcript", alt.transcript);
      Read(a, "confidence", alt.confidence);
      ForEach(a, "words", [&](const json& w) {
        WordInfo word;
        Read(w, "startTime", word.startTime);
        Read(w, "endTime", word.endTime);
        Read(w, "word", word.word);
        alt.words.push_back(std::move(word));
      });
      result.alternatives.push_back(std::move(alt));
    });
    results.push_back(std::move(result));
  });
  return results;
}

// The service writes the type as "@type".
void ReadType(const json& object, std::string& out) {
  Read(object, "type", out);
  // Read second, so "@type" wins when both fields are there.
  Read(object, "@type", out);
}

// The root is destroyed on return, so what `read` gives back must own its data and not point into
// the JSON.
template <class F>
auto Guarded(std::string_view body, F read) {
  const json root = ParseObject(body);
  try {
    return read(root);
  } catch (const json::exception& e) {
    throw ReplyFormatError(e.what());
  }
}

}  // namespace

RecognitionResponse ParseRecognitionResponse(std::string_view body) {
  return Guarded(body, [](const json& root) { return RecognitionResponse{Results(root)}; });
}

OperationLongRecognizeResponse ParseOperationLongRecognizeResponse(std::string_view body) {
  return Guarded(body, [](const json& root) {
    OperationLongRecognizeResponse reply;
    Read(root, "name", reply.name);
    return reply;
  });
}

OperationResponse ParseOperationResponse(std::string_view body) {
  return Guarded(body, [](const json& root) {
    OperationResponse reply;
    Read(root, "name", reply.name);
    if (const json* m = Object(root, "metadata")) {
      ReadType(*m, reply.metadata.type);
      Read(*m, "progressPercent", reply.metadata.progressPercent);
      Read(*m, "startTime", reply.metadata.startTime);
      Read(*m, "lastUpdateTime", reply.metadata.lastUpdateTime);
    }
    Read(root, "done", reply.done);
    // Taken as it came, of whatever kind. An explicit null leaves the error null, the same as an
    // absent one.
    if (auto it = root.find("error"); it != root.end()) reply.error = *it;
    if (const json* r = Object(root, "response")) {
      ReadType(*r, reply.response.type);
      reply.response.results = Results(*r);
      Read(*r, "totalBilledTime", reply.response.totalBilledTime);
    }
    return reply;
  });
}

}  // namespace vn
