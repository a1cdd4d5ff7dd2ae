/*
 * Hands out the engine's wall clock from its services, installing the system clock on first
 * request, and can swap that for a clock driven by engine time.
 */
#include "platform/engine/WallClock.h"

#include <memory>

#include "platform/engine/Engine.h"

namespace vn::platform {

EngineWallClock::EngineWallClock(const Time& engineTime, time_point start)
    : engineTime_(engineTime), start_(start), engineStart_(engineTime.time) {}

WallClock::time_point EngineWallClock::Base() const {
  // Built at engine time 12 and read at 28, the clock shows start_ plus 16 seconds.
  const double elapsed = static_cast<double>(engineTime_.time) - engineStart_;
  return start_ + std::chrono::duration_cast<duration>(std::chrono::duration<double>(elapsed));
}

std::shared_ptr<WallClock> WallClockOf(Engine& engine) {
  if (auto clock = engine.services().Get<WallClock>()) return clock;
  auto clock = std::make_shared<SystemWallClock>();
  engine.services().Set<WallClock>(clock);
  return clock;
}

void FollowEngineTime(Engine& engine) {
  // Only the real clock is replaced; a clock a test installed stays.
  const auto current = engine.services().Get<WallClock>();
  if (current && !dynamic_cast<SystemWallClock*>(current.get())) return;
  // Now() includes earlier shifts, so the new clock carries on from the shifted reading.
  const auto now = WallClockOf(engine)->Now();
  engine.services().Set<WallClock>(std::make_shared<EngineWallClock>(engine.time(), now));
}

}  // namespace vn::platform
