#include <gtest/gtest.h>

#include "platform/text/UtcTime.h"

namespace vn::platform {
namespace {

TEST(FormatUtc, WritesUtcWithMillisecondsPadded) {
  using std::chrono::milliseconds;
  struct Case {
    long long millis;  // since the epoch
    const char* out;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1772366405250, "2026-03-01T12:00:05.250Z"},
      {951782400007, "2000-02-29T00:00:00.007Z"},
      // Before the epoch the milliseconds still count up within their second.
      {-1, "1969-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatUtc(std::chrono::system_clock::time_point(milliseconds(c.millis))), c.out)
        << c.millis;
}

TEST(FormatUtc, DropsWhatIsFinerThanAMillisecond) {
  const auto at = std::chrono::system_clock::time_point(std::chrono::microseconds(1999));
  EXPECT_EQ(FormatUtc(at), "1970-01-01T00:00:00.001Z");
}

}  // namespace
}  // namespace vn::platform
