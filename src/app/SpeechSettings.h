#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <toml++/toml.h>

#include "app/SettingsError.h"
#include "speech/SpeechSettings.h"

namespace vn {

// A settings file that cannot be read or holds a bad value. The message names the file and
// the key, never a value.
struct SpeechSettingsError : SettingsError {
  using SettingsError::SettingsError;
};

// Applies the [speech] table of a TOML document over `settings`: keys it lacks keep their
// value; the n-th [[speech.configs]] entry changes the n-th configuration (a new one starts
// from the Config defaults). Unknown keys and values of the wrong kind are errors.
void ApplySpeechSettings(SpeechSettings& settings, const toml::table& root,
                         const std::string& source);
// The same for a document's text (ParseSettingsText).
void ApplySpeechSettings(SpeechSettings& settings, std::string_view toml,
                         const std::string& source);

// Checks the values together (a configuration at currentConfigIndex, rates and limits in
// range, an http or https base address).
void ValidateSpeechSettings(const SpeechSettings& settings);

// The speech part of LoadSettings (the one reader of the settings files).
SpeechSettings LoadSpeechSettings(const std::filesystem::path& defaultsFile,
                                  const std::filesystem::path& userFile,
                                  std::optional<std::string> envApiKey);

// $XDG_CONFIG_HOME/voicenotes/voicenotes.toml, or ~/.config/voicenotes/voicenotes.toml.
std::filesystem::path UserSettingsFile();

inline constexpr const char* kSpeechApiKeyVariable = "VOICENOTES_SPEECH_API_KEY";

// LoadSpeechSettings with the user's file and the key from VOICENOTES_SPEECH_API_KEY.
SpeechSettings LoadSpeechSettings(const std::filesystem::path& defaultsFile);

}  // namespace vn
