#include "speech/SpeechSettings.h"

namespace vn {

std::string RecognizerInUse(const SpeechSettings& settings) {
  if (!settings.unavailable.empty()) return "Offline recognition (not running)";
  if (settings.offline) return "Offline recognition on this device (English)";
  return "Speech service at " + settings.baseUrl;
}

}  // namespace vn
