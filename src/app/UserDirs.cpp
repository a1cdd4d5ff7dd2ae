/*
 * Looks up folders through environment variables; one set to an empty text counts as unset, so
 * XdgBaseDir still falls back to HOME.
 */
#include "app/UserDirs.h"

#include <cstdlib>

namespace vn {

std::filesystem::path FromEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path XdgBaseDir(const char* variable, const char* inHome) {
  if (auto base = FromEnv(variable); !base.empty()) return base;
  if (auto home = FromEnv("HOME"); !home.empty()) return home / inHome;
  return {};
}

}  // namespace vn
