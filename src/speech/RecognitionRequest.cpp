#include "speech/RecognitionRequest.h"

#include <nlohmann/json.hpp>

namespace vn {

std::string ToJson(const RecognitionRequest& request) {
  using nlohmann::ordered_json;
  const RecognitionConfig& c = request.config;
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
  ordered_json root;
  root["config"] = std::move(config);
  root["audio"] = ordered_json{{"content", request.audio.content}};
  return root.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace vn
