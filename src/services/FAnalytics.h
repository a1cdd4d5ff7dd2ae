#pragma once

#include <cstdint>
#include <string>

namespace vn {

namespace platform {
class Engine;
}

// Usage reporting, to the analytics of the engine it is given. Events go to the event analytics
// as one text "{name:value}"; progression milestones go to the ad analytics. Holds no state: the
// request count lives in the "total_request" preference of the engine's preferences. Every
// operation is fire-and-forget and reports success.
class FAnalytics {
 public:
  static bool LogEventInt(const platform::Engine& engine, const std::string& val_name, int32_t val);
  static bool LogEventString(const platform::Engine& engine, const std::string& val_name,
                             const std::string& val);
  // One more recognition request: "total_request" + 1, then its event with the new count.
  static bool RecordRequest(const platform::Engine& engine);

  // The milestones of the recording window, chosen by "total_request" as it is at the call
  // (before the stop's RecordRequest): a recording started, a recording stopped, a dictated
  // note saved. Counts without a milestone report nothing.
  static void RequestStartMilestone(const platform::Engine& engine);
  static void RequestStopMilestone(const platform::Engine& engine);
  static void CreateNoteMilestone(const platform::Engine& engine);
};

}  // namespace vn
