#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "speech/Config.h"

namespace vn {

// Which voice-activity detector hands-free dictation listens with.
enum class VoiceDetector { Threshold, WebRtc };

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
  // Certificates (PEM) to trust for the service instead of the system's, e.g. a private CA or
  // the proxy of a local recognizer; empty: the system's.
  std::string caFile;
  // Ask the recognizer for sentences (capitals, full stops) and for spoken marks ("comma").
  bool automaticPunctuation = true;
  bool spokenPunctuation = true;
  VoiceDetector detector = VoiceDetector::Threshold;
  // baseUrl is the offline recognizer this app started, because no key was set.
  bool offline = false;
  // Why no recognizer can be reached (the offline one could not start); every dictation
  // then fails with this message.
  std::string unavailable;
};

// Which recognizer dictation goes to, for the settings window: the offline one, or the
// service's address (never the key).
std::string RecognizerInUse(const SpeechSettings& settings);

}  // namespace vn
