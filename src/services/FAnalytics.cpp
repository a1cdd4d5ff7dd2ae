/*
 * Sends usage to two places: named values go out through ReportEvent, milestones through the
 * engine's AdAnalytics. RecordRequest raises and stores the request count, and the three milestone
 * calls read that count afresh, so whether they run before or after it decides which milestone
 * they match.
 */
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
// Here the name equals the count, while the request table is shifted at its start: with a count of
// 0 this one gives "0_create_note" and the other "1_request_start".
constexpr std::array<Milestone, 6> kCreateNoteMilestones{
    {{0, "0"}, {1, "1"}, {5, "5"}, {9, "9"}, {10, "10"}, {15, "15"}}};

template <size_t N>
void ReportMilestone(const platform::Engine& engine, const std::array<Milestone, N>& table,
                     std::string_view suffix) {
  const int count = Global(engine).total_request();
  // Nothing remembers what was reported: while the count stays at 5, each call sends
  // "5_request_start" again.
  for (const Milestone& m : table) {
    if (m.count != count) continue;
    // An engine without ad analytics drops the milestone silently.
    if (const auto ads = platform::AdAnalytics::Instance(engine))
      ads->ProgressionEvent(platform::ProgressionStatus::Complete,
                            std::string(m.name) + std::string(suffix));
  }
}

}  // namespace

bool FAnalytics::LogEventInt(const platform::Engine& engine, const std::string& val_name,
                             int32_t val) {
  ReportEvent(engine, val_name, val);
  return true;
}

bool FAnalytics::LogEventString(const platform::Engine& engine, const std::string& val_name,
                                const std::string& val) {
  ReportEvent(engine, val_name, val);
  return true;
}

bool FAnalytics::RecordRequest(const platform::Engine& engine) {
  const Global prefs(engine);
  // Saturates rather than wrapping to a negative count.
  const int previous = prefs.total_request();
  const int count = previous == INT32_MAX ? previous : previous + 1;
  // Stored before the event goes out, so the number reported is the one a later milestone call
  // reads.
  prefs.total_request(count);
  LogEventInt(engine, "total_request", count);
  return true;
}

void FAnalytics::RequestStartMilestone(const platform::Engine& engine) {
  ReportMilestone(engine, kRequestMilestones, "_request_start");
}

void FAnalytics::RequestStopMilestone(const platform::Engine& engine) {
  ReportMilestone(engine, kRequestMilestones, "_request_stop");
}

void FAnalytics::CreateNoteMilestone(const platform::Engine& engine) {
  ReportMilestone(engine, kCreateNoteMilestones, "_create_note");
}

}  // namespace vn
