#pragma once

#include <string_view>

namespace vn {

namespace platform {
class Engine;
}

// One usage event to the engine's event analytics as the text "{name:value}"; with no event
// analytics installed it goes nowhere. The layers above report through FAnalytics, which writes
// here.
void ReportEvent(const platform::Engine& engine, std::string_view name, std::string_view value);
void ReportEvent(const platform::Engine& engine, std::string_view name, int value);

}  // namespace vn
