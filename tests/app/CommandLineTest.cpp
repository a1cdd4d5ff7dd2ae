#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "AppTestSupport.h"
#include "core/Global.h"

namespace vn::test {
namespace {

TEST(Preferences, AssignmentsSetTheirKeysAndBadOnesAreRejected) {
  TempDir dir;
  App app(AppOptions{
      dir.path(),
      {},
      {"LANGUAGE=5", "snd=1", "AdsLastShowTime=2026-12-22 10:00:00", "total_request=-3"}});
  EXPECT_EQ(Global::LANGUAGE(), 5);
  EXPECT_EQ(Global::snd(), 1);
  EXPECT_EQ(Global::total_request(), -3);
  EXPECT_EQ(Global::AdsLastShowTime(), "2026-12-22 10:00:00");
  EXPECT_EQ(Global::FIRST_RUN(), 0);
  for (const char* bad : {"LANGUAGE", "=1", "LANGUAGE=two", "LANGUAGE=", "colour=3", "snd=1x"})
    EXPECT_THROW(ApplyPreference(bad), std::invalid_argument) << bad;
}

TEST(ScriptRunnerTest, BadLinesStopTheRunNamingTheLine) {
  TempDir dir;
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"frames 1\nfly away\n", "script line 2: unknown command \"fly\""},
      {"# a comment\n\ntap NoSuchButton\n", "script line 3: no object \"NoSuchButton\""},
      {"type btnMain \"x\"\n", "script line 1: \"btnMain\" is not a text field"},
      {"type btnMain x\n", "script line 1: type needs a JSON string"},
      {"frames many\n", "script line 1: expected a frame count"},
      {"key space\n", "script line 1: unknown key \"space\""},
      {"scroll btnMain 10\n", "script line 1: \"btnMain\" is not a viewport"},
      {"scroll Main/Canvas/CatList/CatView -5\n", "script line 1: expected an offset"},
  };
  for (const auto& c : cases) {
    AppRun run(dir.path());
    std::istringstream in(c.script);
    std::ostringstream err;
    EXPECT_EQ(run.runner->Run(in, err), 2) << c.script;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

TEST(ScriptRunnerTest, WaitAndKeyAdvanceEngineTimeByWholeFrames) {
  TempDir dir;
  AppRun run(dir.path());
  auto& time = run.app.engine().time();
  const long start = time.frameCount;
  run.Run("wait 0.5\n");
  EXPECT_EQ(time.frameCount - start, 30);
  run.Run("key escape 0.25\n");  // 15 frames held, one more to let go
  EXPECT_EQ(time.frameCount - start, 46);
  run.Run("frames 2 # trailing comment\n");
  EXPECT_EQ(time.frameCount - start, 48);
}

TEST(ScriptRunnerTest, DumpOfATargetIsOneJsonLine) {
  TempDir dir;
  AppRun run(dir.path());
  const std::string line = run.Run("dump Main/Canvas/TopButton/bgImage/btnMain/btnMaintxt\n");
  ASSERT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  const auto dump = nlohmann::json::parse(line);
  EXPECT_EQ(dump["name"], "btnMaintxt");
  EXPECT_EQ(dump["text"]["text"], "Categories");
}

}  // namespace
}  // namespace vn::test
