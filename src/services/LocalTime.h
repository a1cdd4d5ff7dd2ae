#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vn {

// The text form of a stored moment: local date and time with milliseconds and the zone's
// offset, "2026-03-01T13:00:05.250+01:00", so it reads back to the same moment across zone and
// daylight-saving changes.
std::string FormatLocalTime(std::chrono::system_clock::time_point time);
// The moment of a text FormatLocalTime wrote; nothing for any other text.
std::optional<std::chrono::system_clock::time_point> ParseLocalTime(std::string_view text);

}  // namespace vn
