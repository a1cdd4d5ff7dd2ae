#pragma once

#include <filesystem>
#include <string>

#include <toml++/toml.h>

namespace vn {

// `[notes] folder = "…"`: the folder of the notes file, its trash and merge base, so that it can
// be synced between computers; empty for the data folder. "~/" stands for the home folder; a
// relative path is taken from the data folder. A value of the wrong kind or an unknown key
// throws SettingsError naming the file and the key.
std::filesystem::path ReadNotesFolder(const toml::table& root, const std::string& source,
                                      std::filesystem::path current);

// The folder the notes live in: `setting` (as read above) or the data folder.
std::filesystem::path NotesFolderOf(const std::filesystem::path& dataFolder,
                                    const std::filesystem::path& setting);

}  // namespace vn
