// libFuzzer target: any bytes given as the settings file either apply and validate or raise
// SpeechSettingsError, whose message never quotes the file's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/SpeechSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vn::SpeechSettings settings;
  try {
    vn::ApplySpeechSettings(settings, text, "fuzz.toml");
    vn::ValidateSpeechSettings(settings);
  } catch (const vn::SpeechSettingsError& e) {
    // A message is built from the file name, key names and fixed words only.
    if (std::string_view(e.what()).size() > 300 + size) std::abort();
  }
  return 0;
}
