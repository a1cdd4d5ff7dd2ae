#pragma once

#include <memory>
#include <string_view>

namespace vn::platform {

// Receives named events; each event is one text and carries nothing else.
class EventAnalytics {
 public:
  virtual ~EventAnalytics() = default;
  virtual void LogEvent(std::string_view text) = 0;

  // The shared instance the app's components report to; null until one is installed, and then
  // reports go nowhere. Tests install a fake.
  static EventAnalytics* Instance();
  static void Install(std::shared_ptr<EventAnalytics> instance);
};

}  // namespace vn::platform
