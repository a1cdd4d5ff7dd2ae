#pragma once

#include <string_view>

namespace vn {

// One usage event to the event analytics as the text "{name:value}"; with no event analytics
// installed it goes nowhere. The layers above report through FAnalytics, which writes here.
void ReportEvent(std::string_view name, std::string_view value);
void ReportEvent(std::string_view name, int value);

}  // namespace vn
