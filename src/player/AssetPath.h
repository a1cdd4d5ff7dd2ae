#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vn::player {

// The file `<dir>/<name><extension>` of a named asset (sprite, sound), or nothing when the name is
// not a plain file name: names come from scene files and must never reach outside `dir`.
std::optional<std::filesystem::path> AssetPath(const std::filesystem::path& dir,
                                               std::string_view name, std::string_view extension);

}  // namespace vn::player
