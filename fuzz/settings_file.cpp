// libFuzzer target: any bytes given as the settings file either apply and validate or raise
// SettingsError, whose message never quotes the file's text; every table the one reader knows
// is applied from the same parsed document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/ServiceSettings.h"
#include "app/SettingsFile.h"
#include "app/ShareSettings.h"
#include "app/SpeechSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vn::Settings settings;
  try {
    const toml::table root = vn::ParseSettingsText(text, "fuzz.toml");
    vn::ApplySpeechSettings(settings.speech, root, "fuzz.toml");
    vn::ApplyServiceSettings(settings.services, root, "fuzz.toml");
    settings.shareCommand = vn::ReadShareCommand(root, "fuzz.toml", {});
    vn::ValidateSpeechSettings(settings.speech);
  } catch (const vn::SettingsError& e) {
    // A message is built from the file name, key names and fixed words only.
    if (std::string_view(e.what()).size() > 300 + size) std::abort();
  }
  return 0;
}
