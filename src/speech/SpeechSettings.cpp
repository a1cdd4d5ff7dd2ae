#include "speech/SpeechSettings.h"

#include "speech/SecretMask.h"

namespace vn {

std::string RecognizerInUse(const SpeechSettings& settings) {
  if (!settings.unavailable.empty()) return "Offline recognition (not running)";
  if (settings.offline) return "Offline recognition on this device (English)";
  // The text is shown: a key written into the address does not show with it.
  return "Speech service at " + MaskSecret(settings.baseUrl, settings.apiKey);
}

}  // namespace vn
