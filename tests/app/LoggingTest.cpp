/*
 * Checks how log level names are parsed, and drives the process-wide spdlog logger through
 * SetUpLogging into a temporary folder to see its files roll over.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "app/Logging.h"
#include "notes/NotesTestSupport.h"

namespace vn::test {
namespace {

TEST(Logging, TheLevelNamesAreTheFourDocumentedOnes) {
  EXPECT_EQ(ParseLogLevel("debug"), spdlog::level::debug);
  EXPECT_EQ(ParseLogLevel("info"), spdlog::level::info);
  EXPECT_EQ(ParseLogLevel("warn"), spdlog::level::warn);
  EXPECT_EQ(ParseLogLevel("error"), spdlog::level::err);
  for (const char* other : {"", "WARN", "trace", "off", "warning", "3"})
    EXPECT_EQ(ParseLogLevel(other), std::nullopt) << other;
}

// The log file is rotated at its size, and only the newest few are kept.
TEST(Logging, TheLogFileIsRotatedKeepingTheNewestThree) {
  TempDir dir;
  const auto file = dir / "state" / "voicenotes.log";
  SetUpLogging({.file = file, .rotateBytes = 4096, .keptFiles = 3});
  for (int i = 0; i < 400; ++i) spdlog::warn("line {} of a long run", i);
  // Flushed before the files are opened, as the newest lines may still sit in a buffer.
  spdlog::default_logger()->flush();
  // keptFiles counts the rotated files beside the live one, so 3 gives four names and no
  // voicenotes.4.log.
  for (const char* name :
       {"voicenotes.log", "voicenotes.1.log", "voicenotes.2.log", "voicenotes.3.log"}) {
    const auto path = dir / "state" / name;
    ASSERT_TRUE(std::filesystem::exists(path)) << name;
    EXPECT_LE(std::filesystem::file_size(path), 4096u + 200u) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "state" / "voicenotes.4.log"));
  std::ifstream newest(file);
  std::string all((std::istreambuf_iterator<char>(newest)), {});
  EXPECT_NE(all.find("line 399 of a long run"), std::string::npos);
  // Masked with perms::all, the mode must be exactly 0700: the folder made for the log is closed
  // to group and others.
  EXPECT_EQ(std::filesystem::status(dir / "state").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // The logger outlives this test, so later ones would otherwise go on with its file and limits.
  SetUpLogging({});
}

}  // namespace
}  // namespace vn::test
