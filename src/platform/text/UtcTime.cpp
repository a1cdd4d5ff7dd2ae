/*
 * Formats a time point as UTC text, cut to whole milliseconds.
 */
#include "platform/text/UtcTime.h"

#include <cstdio>
#include <ctime>

namespace vn::platform {

std::string FormatUtc(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto ms = floor<milliseconds>(time);
  // Flooring, unlike truncation, keeps millis within 0 to 999 before 1970 too: -250 ms gives
  // second -1 and millis 750.
  const auto secs = floor<seconds>(ms);
  const auto millis = static_cast<int>((ms - secs).count());
  const std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return text;
}

}  // namespace vn::platform
