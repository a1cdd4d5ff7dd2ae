/*
 * Builds a sibling name from the UTC time in seconds and numbers it from -2 up while the name is
 * taken. It creates nothing, so the name is not reserved.
 */
#include "platform/files/AsideName.h"

#include <time.h>

#include <chrono>
#include <ctime>
#include <string>
#include <system_error>

namespace vn::platform {

namespace {

std::string UtcStamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return stamp;
}

}  // namespace

std::filesystem::path UnreadableAsideName(const std::filesystem::path& file) {
  std::filesystem::path base = file;
  base += ".unreadable-" + UtcStamp();
  std::filesystem::path candidate = base;
  for (int n = 2; n < 1000; ++n) {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link also counts as taken.
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ignored))) break;
    // Restarting from base gives -3 after -2, not -2-3.
    candidate = base;
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict, wrongly) of "-" + std::string.
    std::string suffix = "-";
    suffix += std::to_string(n);
    candidate += suffix;
  }
  return candidate;
}

}  // namespace vn::platform
