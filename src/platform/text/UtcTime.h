#pragma once

#include <chrono>
#include <string>

namespace vn::platform {

// "2026-03-01T12:00:05.250Z": UTC with milliseconds, as analytics lines and the recognizer's
// replies write their times.
std::string FormatUtc(std::chrono::system_clock::time_point time);

}  // namespace vn::platform
