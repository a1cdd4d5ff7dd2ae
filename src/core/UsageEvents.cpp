#include "core/UsageEvents.h"

#include <string>

#include "platform/analytics/EventAnalytics.h"

namespace vn {

void ReportEvent(std::string_view name, std::string_view value) {
  if (auto* events = platform::EventAnalytics::Instance())
    events->LogEvent("{" + std::string(name) + ":" + std::string(value) + "}");
}

void ReportEvent(std::string_view name, int value) {
  ReportEvent(name, std::to_string(value));
}

}  // namespace vn
