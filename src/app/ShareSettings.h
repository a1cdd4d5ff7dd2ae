#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

namespace vn {

// The program a share runs instead of the desktop's share sheet: `[share] command = ["prog",
// "{subject}", "{text}"]`. The user's file overrides the defaults; an empty list means none.
// A value of the wrong kind throws SettingsError naming the file and the key.
std::vector<std::string> ReadShareCommand(const toml::table& root, const std::string& source,
                                          std::vector<std::string> current);
// The same for a document's text (ParseSettingsText).
std::vector<std::string> ReadShareCommand(std::string_view toml, const std::string& source,
                                          std::vector<std::string> current);

}  // namespace vn
