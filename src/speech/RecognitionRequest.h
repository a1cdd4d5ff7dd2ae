#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vn {

struct SpeechContext {
  std::vector<std::string> phrases;
};

struct RecognitionConfig {
  std::string encoding;
  int sampleRateHertz = 0;
  std::string languageCode;
  int maxAlternatives = 0;
  bool profanityFilter = false;
  std::vector<SpeechContext> speechContexts;
  bool enableWordTimeOffsets = false;
  // Written only when set, so a request without them is the same as before they existed.
  bool enableAutomaticPunctuation = false;
  bool enableSpokenPunctuation = false;
};

struct RecognitionAudio {
  std::string content;  // Base64 of the audio bytes
};

struct RecognitionRequest {
  RecognitionConfig config;
  RecognitionAudio audio;
};

// The request as JSON: the fields above in their order and nothing else. Text that is not
// valid UTF-8 is sent with U+FFFD in place of the bad bytes.
std::string ToJson(const RecognitionRequest& request);

// The same with the audio content (Base64, `contentSize` bytes) appended by `appendContent` in
// place of `request.audio.content`: a body of megabytes is made in one buffer, with no copy of
// the content beside it.
std::string ToJson(const RecognitionRequest& request, std::size_t contentSize,
                   const std::function<void(std::string&)>& appendContent);

}  // namespace vn
