/*
 * Builds the program's settings in layers: the defaults file, the user's file, then the key from
 * the environment. Each file is parsed once, and the same document goes to the reader of every
 * table, which changes only what the file mentions. The speech settings are validated after the
 * last layer, since a single file may be incomplete.
 */
#include "app/SettingsFile.h"

#include <cstdlib>

#include "app/NotesSettings.h"
#include "app/ShareSettings.h"
#include "app/SpeechSettings.h"
#include "platform/files/WholeFile.h"

namespace vn {

toml::table ParseSettingsText(std::string_view text, const std::string& source) {
  try {
    return toml::parse(text, source);
  } catch (const toml::parse_error& e) {
    const auto& at = e.source().begin;
    throw SettingsError(source + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                        ": not valid TOML");
  }
}

namespace {

void Apply(Settings& settings, const toml::table& root, const std::string& source) {
  // All names are checked before anything is applied. A stray key outside the tables is refused
  // here as well.
  for (const auto& [key, node] : root) {
    const std::string_view name = key.str();
    if (name != "speech" && name != "ads" && name != "analytics" && name != "share" &&
        name != "notes")
      throw SettingsError(source + ": " + std::string(name) + ": unknown table");
  }
  ApplySpeechSettings(settings.speech, root, source);
  ApplyServiceSettings(settings.services, root, source);
  // The current value is moved in and comes back unchanged when the file doesn't set it.
  settings.shareCommand = ReadShareCommand(root, source, std::move(settings.shareCommand));
  settings.notesFolder = ReadNotesFolder(root, source, std::move(settings.notesFolder));
}

void ApplyFile(Settings& settings, const std::filesystem::path& file) {
  auto read = platform::ReadWholeFile(file);
  // The defaults file has to exist; the user's file gets this far only once it has been found.
  if (!read.ok) throw SettingsError(file.string() + ": cannot open");
  Apply(settings, ParseSettingsText(read.bytes, file.string()), file.string());
}

}  // namespace

Settings LoadSettings(const std::filesystem::path& defaultsFile,
                      const std::filesystem::path& userFile, std::optional<std::string> envApiKey) {
  Settings settings;
  ApplyFile(settings, defaultsFile);
  std::error_code ec;
  if (!userFile.empty() && std::filesystem::exists(userFile, ec)) ApplyFile(settings, userFile);
  // An empty variable leaves the key from the files in place.
  if (envApiKey && !envApiKey->empty()) settings.speech.apiKey = std::move(*envApiKey);
  ValidateSpeechSettings(settings.speech);
  return settings;
}

Settings LoadSettings(const std::filesystem::path& defaultsFile) {
  // getenv gives null for an unset variable, and a string can't be made from that.
  const char* key = std::getenv(kSpeechApiKeyVariable);
  return LoadSettings(defaultsFile, UserSettingsFile(),
                      key ? std::optional<std::string>(key) : std::nullopt);
}

}  // namespace vn
