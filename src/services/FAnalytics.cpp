#include "services/FAnalytics.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "core/Global.h"
#include "core/UsageEvents.h"
#include "platform/analytics/AdAnalytics.h"

namespace vn {

namespace {

struct Milestone {
  int count;              // "total_request" when it is reported
  std::string_view name;  // the milestone's number, which is not always the count
};

// Starts and stops share one table; the names are "<name>_request_start" / "_request_stop".
constexpr std::array<Milestone, 8> kRequestMilestones{
    {{0, "1"}, {1, "2"}, {5, "5"}, {9, "9"}, {10, "10"}, {15, "15"}, {20, "20"}, {50, "50"}}};
constexpr std::array<Milestone, 6> kCreateNoteMilestones{
    {{0, "0"}, {1, "1"}, {5, "5"}, {9, "9"}, {10, "10"}, {15, "15"}}};

template <size_t N>
void ReportMilestone(const Global& prefs, const std::array<Milestone, N>& table,
                     std::string_view suffix) {
  const int count = prefs.total_request();
  for (const Milestone& m : table) {
    if (m.count != count) continue;
    if (auto* ads = platform::AdAnalytics::Instance())
      ads->ProgressionEvent(platform::ProgressionStatus::Complete,
                            std::string(m.name) + std::string(suffix));
  }
}

}  // namespace

bool FAnalytics::LogEventInt(const std::string& val_name, int32_t val) {
  ReportEvent(val_name, val);
  return true;
}

bool FAnalytics::LogEventString(const std::string& val_name, const std::string& val) {
  ReportEvent(val_name, val);
  return true;
}

bool FAnalytics::RecordRequest(const Global& prefs) {
  // Saturates rather than wrapping to a negative count.
  const int previous = prefs.total_request();
  const int count = previous == INT32_MAX ? previous : previous + 1;
  prefs.total_request(count);
  LogEventInt("total_request", count);
  return true;
}

void FAnalytics::RequestStartMilestone(const Global& prefs) {
  ReportMilestone(prefs, kRequestMilestones, "_request_start");
}

void FAnalytics::RequestStopMilestone(const Global& prefs) {
  ReportMilestone(prefs, kRequestMilestones, "_request_stop");
}

void FAnalytics::CreateNoteMilestone(const Global& prefs) {
  ReportMilestone(prefs, kCreateNoteMilestones, "_create_note");
}

}  // namespace vn
