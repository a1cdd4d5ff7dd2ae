/*
 * Formats a usage event as text and logs it if the engine has event analytics; whole numbers are
 * turned into decimal text first.
 */
#include "core/UsageEvents.h"

#include <string>

#include "platform/analytics/EventAnalytics.h"

namespace vn {

void ReportEvent(const platform::Engine& engine, std::string_view name, std::string_view value) {
  if (const auto events = platform::EventAnalytics::Instance(engine))
    events->LogEvent("{" + std::string(name) + ":" + std::string(value) + "}");
}

void ReportEvent(const platform::Engine& engine, std::string_view name, int value) {
  ReportEvent(engine, name, std::to_string(value));
}

}  // namespace vn
