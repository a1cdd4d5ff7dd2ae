#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "app/ServiceSettings.h"
#include "app/SettingsError.h"
#include "speech/SpeechSettings.h"

namespace vn {

// One settings file's text as a TOML document. A document that is no TOML throws SettingsError
// with the position only: the parser's description may quote the text, a key among it.
toml::table ParseSettingsText(std::string_view text, const std::string& source);

// Everything the program takes from its settings files.
struct Settings {
  SpeechSettings speech;
  ServiceSettings services;
  std::vector<std::string> shareCommand;  // [share] command; empty: the window's share sheet
  std::filesystem::path notesFolder;      // [notes] folder; empty: the data folder
};

// The one reader of the settings: the defaults file, then the user's file when it exists, each
// read and parsed once, every table applied from the same document; then the key from
// `envApiKey` when it is set and not empty. A table the program does not know is an error, as a
// misspelt one would otherwise be ignored without a word.
Settings LoadSettings(const std::filesystem::path& defaultsFile,
                      const std::filesystem::path& userFile, std::optional<std::string> envApiKey);
// With the user's file (UserSettingsFile) and VOICENOTES_SPEECH_API_KEY.
Settings LoadSettings(const std::filesystem::path& defaultsFile);

}  // namespace vn
