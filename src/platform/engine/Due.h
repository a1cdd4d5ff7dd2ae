#pragma once

#include <limits>

namespace vn::platform {

// When a behaviour, a poller or a routine next has work, in engine time (Time::time). A frame
// clock asks the engine (Engine::NextDue) and sleeps while nothing is due, until that time or
// until input comes; any other value in between is the moment a timer of the app runs out.
inline constexpr float kDueNow = -std::numeric_limits<float>::infinity();
inline constexpr float kNeverDue = std::numeric_limits<float>::infinity();

}  // namespace vn::platform
