/*
 * Pins down the exact text and order of the milestone, event and request-count reports. Each test
 * builds its own AnalyticsFixture, sets the stored count through f.prefs, calls the static
 * FAnalytics functions on the fixture's engine and compares the recorded list as a whole. That
 * list only grows, so a test that checks in stages has to clear it in between. The milestone calls
 * read the count, while RecordRequest raises it and reports the new value, so the order of these
 * calls decides which milestone is named.
 */
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/FAnalytics.h"
#include "services/ServicesTestSupport.h"

namespace vn {
namespace {

using Reports = std::vector<std::string>;

// The reports expected from the three milestone calls at one stored count. An empty list means
// that the call must stay silent, as all three do at 2, 11, 51 and -1.
struct MilestoneCase {
  int total;
  // The three lists can differ at the same count: at 0, start and stop name 1 but the note names
  // 0, and at 20 and 50 the note reports nothing.
  Reports start, stop, note;
};

// The count before the request decides; the names do not always equal it.
const MilestoneCase kMilestones[] = {
    {0,
     {"progression:complete:1_request_start"},
     {"progression:complete:1_request_stop"},
     {"progression:complete:0_create_note"}},
    {1,
     {"progression:complete:2_request_start"},
     {"progression:complete:2_request_stop"},
     {"progression:complete:1_create_note"}},
    {2, {}, {}, {}},
    {5,
     {"progression:complete:5_request_start"},
     {"progression:complete:5_request_stop"},
     {"progression:complete:5_create_note"}},
    {9,
     {"progression:complete:9_request_start"},
     {"progression:complete:9_request_stop"},
     {"progression:complete:9_create_note"}},
    {10,
     {"progression:complete:10_request_start"},
     {"progression:complete:10_request_stop"},
     {"progression:complete:10_create_note"}},
    {11, {}, {}, {}},
    {15,
     {"progression:complete:15_request_start"},
     {"progression:complete:15_request_stop"},
     {"progression:complete:15_create_note"}},
    {20, {"progression:complete:20_request_start"}, {"progression:complete:20_request_stop"}, {}},
    {50, {"progression:complete:50_request_start"}, {"progression:complete:50_request_stop"}, {}},
    {51, {}, {}, {}},
    {-1, {}, {}, {}},
};

TEST(FAnalyticsTest, MilestonesFollowTheRequestCount) {
  for (const auto& c : kMilestones) {
    SCOPED_TRACE("total_request " + std::to_string(c.total));
    test::AnalyticsFixture f;
    f.prefs.total_request(c.total);
    FAnalytics::RequestStartMilestone(f.engine);
    EXPECT_EQ(f.analytics->reports, c.start);
    // Without this the next comparison would also see the start report.
    f.analytics->reports.clear();
    FAnalytics::RequestStopMilestone(f.engine);
    EXPECT_EQ(f.analytics->reports, c.stop);
    f.analytics->reports.clear();
    FAnalytics::CreateNoteMilestone(f.engine);
    EXPECT_EQ(f.analytics->reports, c.note);
    EXPECT_EQ(f.prefs.total_request(), c.total) << "milestones never count";
  }
}

// Two recordings in a row, as the recording window reports them: start, stop, then the count.
TEST(FAnalyticsTest, ConsecutiveRecordingsMoveToTheNextMilestone) {
  // For before = 9 the first pass reads 9 and names 9, RecordRequest makes it 10, the second pass
  // names 10, and the count ends at 11.
  struct Case {
    int before;
    Reports reports;
  } cases[] = {
      {0,
       {"progression:complete:1_request_start", "progression:complete:1_request_stop",
        "event:{total_request:1}", "progression:complete:2_request_start",
        "progression:complete:2_request_stop", "event:{total_request:2}"}},
      {9,
       {"progression:complete:9_request_start", "progression:complete:9_request_stop",
        "event:{total_request:10}", "progression:complete:10_request_start",
        "progression:complete:10_request_stop", "event:{total_request:11}"}},
  };
  for (const auto& c : cases) {
    test::AnalyticsFixture f;
    f.prefs.total_request(c.before);
    for (int i = 0; i < 2; ++i) {
      FAnalytics::RequestStartMilestone(f.engine);
      FAnalytics::RequestStopMilestone(f.engine);
      // The count moves only after stop, so start and stop of one recording read the same number
      // and name the same milestone.
      EXPECT_TRUE(FAnalytics::RecordRequest(f.engine));
    }
    EXPECT_EQ(f.analytics->reports, c.reports);
    EXPECT_EQ(f.prefs.total_request(), c.before + 2);
  }
}

TEST(FAnalyticsTest, EventTextsAreNameAndValueInBraces) {
  test::AnalyticsFixture f;
  EXPECT_TRUE(FAnalytics::LogEventInt(f.engine, "lng", 2));
  EXPECT_TRUE(FAnalytics::LogEventInt(f.engine, "total_request", -7));
  // INT_MIN has no positive counterpart in int, so formatting that negated the value first would
  // overflow.
  EXPECT_TRUE(FAnalytics::LogEventInt(f.engine, "n", INT_MIN));
  // Text values pass through unchanged: braces, colons and line breaks included.
  EXPECT_TRUE(FAnalytics::LogEventString(f.engine, "record exception!!!",
                                         "std::runtime_error: bad {json}:\n  at line 3"));
  // Empty texts are reported too, and the colon between them stays: "{:}".
  EXPECT_TRUE(FAnalytics::LogEventString(f.engine, "", ""));
  EXPECT_EQ(f.analytics->reports,
            (Reports{"event:{lng:2}", "event:{total_request:-7}", "event:{n:-2147483648}",
                     "event:{record exception!!!:std::runtime_error: bad {json}:\n  at line 3}",
                     "event:{:}"}));
}

TEST(FAnalyticsTest, RequestCountStartsAtZeroAndNeverWraps) {
  test::AnalyticsFixture f;
  // The store holds no count yet, which has to read as zero for this call to give 1.
  EXPECT_TRUE(FAnalytics::RecordRequest(f.engine));
  EXPECT_EQ(f.prefs.total_request(), 1);
  // Adding one to INT_MAX would be signed overflow. The count stays where it is, and the report is
  // still sent with the unchanged value.
  f.prefs.total_request(INT_MAX);
  EXPECT_TRUE(FAnalytics::RecordRequest(f.engine));
  EXPECT_EQ(f.prefs.total_request(), INT_MAX);
  EXPECT_EQ(f.analytics->reports,
            (Reports{"event:{total_request:1}", "event:{total_request:2147483647}"}));
}

TEST(FAnalyticsTest, ReportsWithoutAnalyticsInstalledStillSucceed) {
  test::AnalyticsFixture f;
  // Takes both recorders away again, so the calls below find no analytics behind either interface.
  platform::EventAnalytics::Install(f.engine, nullptr);
  platform::AdAnalytics::Install(f.engine, nullptr);
  EXPECT_TRUE(FAnalytics::LogEventInt(f.engine, "lng", 1));
  EXPECT_TRUE(FAnalytics::RecordRequest(f.engine));
  FAnalytics::RequestStartMilestone(f.engine);
  // One RecordRequest was made, so the count is kept even when nobody receives the report.
  EXPECT_EQ(f.prefs.total_request(), 1);
}

}  // namespace
}  // namespace vn
