#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vn {

// The program a share runs instead of the desktop's share sheet: `[share] command = ["prog",
// "{subject}", "{text}"]`. The user's file overrides the defaults; an empty list means none.
// A value of the wrong kind throws std::runtime_error naming the file and the key.
std::vector<std::string> ReadShareCommand(std::string_view toml, const std::string& source,
                                          std::vector<std::string> current);
std::vector<std::string> LoadShareCommand(const std::filesystem::path& defaultsFile,
                                          const std::filesystem::path& userFile);

}  // namespace vn
