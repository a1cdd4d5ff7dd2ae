#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <toml++/toml.h>

#include "app/SettingsError.h"
#include "platform/ads/AdsSettings.h"

namespace vn {

struct AnalyticsSettings {
  // Where analytics lines are sent in batches; empty: they stay on this machine.
  std::string endpoint;
};

struct ServiceSettings {
  platform::AdsSettings ads;
  AnalyticsSettings analytics;
};

// A settings file with a bad [ads] or [analytics] value; the message names the file and key.
struct ServiceSettingsError : SettingsError {
  using SettingsError::SettingsError;
};

// Applies the [ads] and [analytics] tables of a TOML document over `settings`; keys it lacks
// keep their value, unknown keys and bad values are errors.
void ApplyServiceSettings(ServiceSettings& settings, const toml::table& root,
                          const std::string& source);
// The same for a document's text (ParseSettingsText).
void ApplyServiceSettings(ServiceSettings& settings, std::string_view toml,
                          const std::string& source);

// True for "<prefix>-<16 digits>~<10 digits>" (app) or "<prefix>-<16 digits>/<10 digits>"
// (ad unit), the prefix being lower-case letters, digits and hyphens.
bool IsAdIdentifier(std::string_view id, char separator);

}  // namespace vn
