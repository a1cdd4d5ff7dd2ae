#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "speech/Config.h"

namespace vn {

// What the speech client is configured with. The app installs it as an engine service
// (services().Set<SpeechSettings>) before the client is created; the client copies it then.
struct SpeechSettings {
  std::vector<Config> configs;
  int currentConfigIndex = 0;
  bool isDontDestroyOnLoad = false;
  bool isFullDebugLogIfError = false;
  bool isUseApiKeyFromSettings = true;
  std::string apiKey;  // a secret: never logged or shown
  std::string baseUrl = "https://speech.googleapis.com";
  std::chrono::milliseconds requestTimeout{60'000};
};

}  // namespace vn
