#pragma once

#include <filesystem>

namespace vn::platform {

// A name beside `file` that is not taken yet, for keeping a file that could not be used:
// <name>.unreadable-<UTC time>[-<n>].
std::filesystem::path UnreadableAsideName(const std::filesystem::path& file);

}  // namespace vn::platform
