/*
 * Turns the `[notes]` table of the settings into a folder in two steps: one function reads and
 * checks the value, the other resolves it against the data folder.
 */
#include "app/NotesSettings.h"

#include <cstdlib>

#include "app/SettingsError.h"

namespace vn {

std::filesystem::path ReadNotesFolder(const toml::table& root, const std::string& source,
                                      std::filesystem::path current) {
  const toml::node* node = root.get("notes");
  if (!node) return current;
  const toml::table* table = node->as_table();
  if (!table) throw SettingsError(source + ": notes: expected a table");
  // Checked before `folder` is read, so a misspelt key such as `foldr` stops with an error instead
  // of quietly leaving `current` in force.
  for (const auto& [key, value] : *table)
    if (key.str() != "folder")
      throw SettingsError(source + ": notes." + std::string(key.str()) + ": unknown key");
  const toml::node* folder = table->get("folder");
  if (!folder) return current;
  const auto text = folder->value<std::string>();
  if (!text) throw SettingsError(source + ": notes.folder: expected a string");
  if (text->starts_with("~/")) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) throw SettingsError(source + ": notes.folder: \"~/\" but no HOME is set");
    // Drops the slash along with the tilde: joining "/n" would replace the home folder, while "n"
    // under /home/u gives /home/u/n.
    return std::filesystem::path(home) / text->substr(2);
  }
  return std::filesystem::path(*text);
}

std::filesystem::path NotesFolderOf(const std::filesystem::path& dataFolder,
                                    const std::filesystem::path& setting) {
  if (setting.empty()) return dataFolder;
  return setting.is_absolute() ? setting : dataFolder / setting;
}

}  // namespace vn
