#pragma once

#include <filesystem>

namespace vn {

// Environment variable `name` as a path; empty when it is unset or empty.
std::filesystem::path FromEnv(const char* name);

// A base folder of the desktop's conventions: $`variable`, else `inHome` under $HOME; empty when
// neither is set.
std::filesystem::path XdgBaseDir(const char* variable, const char* inHome);

}  // namespace vn
