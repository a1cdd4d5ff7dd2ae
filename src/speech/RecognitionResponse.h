#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vn {

struct WordInfo {
  std::string startTime;
  std::string endTime;
  std::string word;
};

struct SpeechRecognitionAlternative {
  std::string transcript;
  double confidence = 0.0;
  std::vector<WordInfo> words;
};

struct SpeechRecognitionResult {
  std::vector<SpeechRecognitionAlternative> alternatives;
};

struct RecognitionResponse {
  std::vector<SpeechRecognitionResult> results;
};

struct OperationLongRecognizeResponse {
  std::string name;
};

struct Metadata {
  std::string type;
  int progressPercent = 0;
  std::string startTime;
  std::string lastUpdateTime;
};

struct LongRunningRecognizeResponse {
  std::string type;
  std::vector<SpeechRecognitionResult> results;
  std::string totalBilledTime;
};

// The default constructor is noexcept: nlohmann::json's own holds a throw for a kind of value it
// is never given, which the exception check follows.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct OperationResponse {
  std::string name;
  Metadata metadata;
  bool done = false;
  nlohmann::json error;  // the service's status object as received; null when absent
  LongRunningRecognizeResponse response;
};

// A reply that is not JSON, nests too deeply, is not an object or carries a field of the
// wrong kind. Absent or null fields keep their defaults (arrays stay empty).
struct ReplyFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

RecognitionResponse ParseRecognitionResponse(std::string_view body);
OperationLongRecognizeResponse ParseOperationLongRecognizeResponse(std::string_view body);
OperationResponse ParseOperationResponse(std::string_view body);

}  // namespace vn
