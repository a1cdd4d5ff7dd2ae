/*
 * Writes reports through JsonLinesAnalytics into a temporary folder and parses the resulting files
 * back. At fixes the clock and the size limit, so whole lines can be compared, and Lines turns
 * each line of a file into a JSON value. The files are read while the writer is still alive, so a
 * report must have reached the disk when its call returns. The later tests cover the move to a
 * second file and reports that had to wait.
 */
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "notes/NotesTestSupport.h"
#include "platform/analytics/JsonLinesAnalytics.h"

namespace vn::platform {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Parsing throws on a malformed line, so reading a file also proves that each line is complete
// JSON. A file that can't be opened gives an empty list.
std::vector<json> Lines(const std::filesystem::path& file) {
  std::vector<json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// The default limit of 1u << 20 is 1048576 bytes, far above what these tests write, so files move
// aside only where a smaller limit is passed.
JsonLinesOptions At(const std::filesystem::path& file, std::size_t maxBytes = 1u << 20) {
  JsonLinesOptions options;
  options.file = file;
  options.maxBytes = maxBytes;
  // 2026-03-01T12:00:05.250Z
  options.now = [] {
    return std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + 12h + 5s + 250ms;
  };
  return options;
}

TEST(JsonLinesAnalyticsTest, EachReportIsOneLineWithTimeInterfaceAndFields) {
  test::TempDir dir;
  JsonLinesAnalytics analytics(At(dir / "analytics.jsonl"));
  analytics.LogEvent("{total_request:7}");
  // The quotes, line break and tab must be escaped in the file: a raw line break would split the
  // report into two lines that don't parse.
  analytics.LogEvent("{record exception!!!:boom: {\"x\":1}\n\tat frame 2}");
  analytics.ProgressionEvent(ProgressionStatus::Complete, "1_request_start");
  analytics.AdEvent(AdAction::Request, AdType::Interstitial, "admob", "");

  // JSON objects compare by content, so the order of the keys within a line doesn't matter here.
  EXPECT_EQ(Lines(dir / "analytics.jsonl"),
            (std::vector<json>{
                {{"time", "2026-03-01T12:00:05.250Z"},
                 {"via", "event-analytics"},
                 {"event", "{total_request:7}"}},
                {{"time", "2026-03-01T12:00:05.250Z"},
                 {"via", "event-analytics"},
                 {"event", "{record exception!!!:boom: {\"x\":1}\n\tat frame 2}"}},
                {{"time", "2026-03-01T12:00:05.250Z"},
                 {"via", "ad-analytics"},
                 {"progression", "complete"},
                 {"name", "1_request_start"}},
                {{"time", "2026-03-01T12:00:05.250Z"},
                 {"via", "ad-analytics"},
                 {"ad", "request"},
                 {"adType", "interstitial"},
                 {"network", "admob"},
                 {"placement", ""}},
            }));
}

TEST(JsonLinesAnalyticsTest, TextThatIsNotUtf8StillMakesAValidLine) {
  test::TempDir dir;
  JsonLinesAnalytics analytics(At(dir / "analytics.jsonl"));
  analytics.LogEvent("{record exception!!!:\xff\xfe bad bytes}");
  const auto lines = Lines(dir / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  // Neither byte can occur in UTF-8, and each is replaced by U+FFFD, written as EF BF BD. The
  // space after the last escape also keeps the "b" of "bad" from being read as a hex digit.
  EXPECT_EQ(lines[0]["event"], "{record exception!!!:\xEF\xBF\xBD\xEF\xBF\xBD bad bytes}");
}

TEST(JsonLinesAnalyticsTest, FullFileMovesAsideKeepingOneOldFile) {
  test::TempDir dir;
  const auto file = dir / "analytics.jsonl";
  // A line takes over 70 bytes here, so 400 bytes hold about five and 30 reports force several
  // moves.
  JsonLinesAnalytics analytics(At(file, 400));
  const int count = 30;
  for (int i = 0; i < count; ++i) analytics.LogEvent("{n:" + std::to_string(i) + "}");

  EXPECT_EQ(dir.Names(), (std::set<std::string>{"analytics.jsonl", "analytics.jsonl.1"}));
  EXPECT_LE(std::filesystem::file_size(file), 400u);
  EXPECT_LE(std::filesystem::file_size(dir / "analytics.jsonl.1"), 400u);
  // The newest reports, in order, with nothing missing between the two files.
  std::vector<json> kept = Lines(dir / "analytics.jsonl.1");
  for (auto& line : Lines(file)) kept.push_back(line);
  ASSERT_GT(kept.size(), 2u);
  // The kept reports must be the tail of the series: with 8 kept, the first is n = 30 - 8 + 0 = 22
  // and the last is 29.
  for (size_t i = 0; i < kept.size(); ++i)
    EXPECT_EQ(kept[i]["event"], "{n:" + std::to_string(count - kept.size() + i) + "}");
}

TEST(JsonLinesAnalyticsTest, ReportsThatCannotBeWrittenAreKeptForTheNextOne) {
  test::TempDir dir;
  const auto file = dir / "analytics.jsonl";
  JsonLinesAnalytics analytics(At(file));
  // A folder in the file's place refuses every write, for root as well.
  std::filesystem::create_directory(file);
  analytics.LogEvent("{a:1}");
  analytics.LogEvent("{a:2}");
  // Neither call fails outwardly; the reports wait in memory and are counted here.
  EXPECT_EQ(analytics.unwritten(), 2u);
  std::filesystem::remove(file);
  // This call writes the waiting reports before its own, which keeps the order 1, 2, 3 in the
  // file.
  analytics.LogEvent("{a:3}");
  EXPECT_EQ(analytics.unwritten(), 0u);
  const auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "{a:1}");
  EXPECT_EQ(lines[1]["event"], "{a:2}");
  EXPECT_EQ(lines[2]["event"], "{a:3}");
}

}  // namespace
}  // namespace vn::platform
