#pragma once

#include <chrono>
#include <memory>

namespace vn::platform {

class Engine;
struct Time;

// The device's wall clock (local date and time), as an engine service, so rules that compare
// dates can be driven from a test or a script. `Shift` moves it as a user changing the device
// clock would (a negative amount sets it back).
class WallClock {
 public:
  using time_point = std::chrono::system_clock::time_point;
  using duration = std::chrono::system_clock::duration;

  virtual ~WallClock() = default;
  time_point Now() const { return Base() + shift_; }
  void Shift(duration by) { shift_ += by; }

 protected:
  virtual time_point Base() const = 0;

 private:
  duration shift_{};
};

// The real clock.
class SystemWallClock : public WallClock {
 protected:
  time_point Base() const override { return std::chrono::system_clock::now(); }
};

// Starts at a given moment and advances with the engine's time: a scripted run that waits 16
// seconds of engine time sees 16 seconds pass on the wall clock, however fast it runs.
class EngineWallClock : public WallClock {
 public:
  EngineWallClock(const Time& engineTime, time_point start);

 protected:
  time_point Base() const override;

 private:
  const Time& engineTime_;
  time_point start_;
  double engineStart_;
};

// The engine's wall clock; installs the real one when none is installed yet.
std::shared_ptr<WallClock> WallClockOf(Engine& engine);

// Replaces the engine's real wall clock by one that follows engine time from its current
// reading on (for scripted runs); any other clock stays.
void FollowEngineTime(Engine& engine);

}  // namespace vn::platform
