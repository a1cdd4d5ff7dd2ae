#pragma once

#include <memory>
#include <string_view>

namespace vn::platform {

class Engine;

// Receives named events; each event is one text and carries nothing else.
class EventAnalytics {
 public:
  virtual ~EventAnalytics() = default;
  virtual void LogEvent(std::string_view text) = 0;

  // The engine's instance, which its components report to: an engine service, so two engines
  // never report to each other's. Null until one is installed, and then reports go nowhere.
  // Tests install a fake.
  static std::shared_ptr<EventAnalytics> Instance(const Engine& engine);
  static void Install(Engine& engine, std::shared_ptr<EventAnalytics> instance);
};

}  // namespace vn::platform
