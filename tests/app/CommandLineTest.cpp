/*
 * Checks preference assignments and the script runner from the outside. Scripts are fed in as
 * streams, and the tests look at the returned status, the error text, the output and the engine's
 * frame counter. The runner returns 0 on success, 2 for a line it cannot accept and 1 when its
 * output cannot be written. Scratch folders keep the stored data of the tests apart.
 */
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
  // Reads through the engine at each call, so the assignment applied further down shows in this
  // same object.
  const Global prefs(app.engine());
  EXPECT_EQ(prefs.LANGUAGE(), 5);
  EXPECT_EQ(prefs.snd(), 1);
  EXPECT_EQ(prefs.total_request(), -3);
  EXPECT_EQ(prefs.AdsLastShowTime(), "2026-12-22 10:00:00");
  // A key that nobody assigned reads as 0.
  EXPECT_EQ(prefs.FIRST_RUN(), 0);
  ApplyPreference(app.engine(), "LANGUAGE_TRUE=43");
  EXPECT_EQ(prefs.LANGUAGE_TRUE(), 43);
  // Language numbers run from 0 (not chosen) to 43.
  for (const char* bad : {"LANGUAGE", "=1", "LANGUAGE=two", "LANGUAGE=", "colour=3", "snd=1x",
                          "LANGUAGE=99", "LANGUAGE=-5", "LANGUAGE=44", "LANGUAGE_TRUE=-1"})
    EXPECT_THROW(ApplyPreference(app.engine(), bad), std::invalid_argument) << bad;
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
      {"key f13\n", "script line 1: unknown key \"f13\""},
      {"scroll btnMain 10\n", "script line 1: \"btnMain\" is not a viewport"},
      {"scroll Main/Canvas/CatList/CatView -5\n", "script line 1: expected an offset"},
      // Numbers out of range would overflow a conversion or run for ever.
      {"frames 216001\n", "script line 1: expected a frame count from 0 to 216000, got \"216001\""},
      {"frames 2147483648\n", "script line 1: expected a frame count"},
      {"frames 2.5\n", "script line 1: expected a frame count"},
      {"frames -1\n", "script line 1: expected a frame count"},
      {"wait 1e9\n", "script line 1: expected seconds from 0 to 3600, got \"1e9\""},
      {"wait nan\n", "script line 1: expected seconds"},
      {"key escape 1e20\n", "script line 1: expected seconds"},
      {"scroll Main/Canvas/CatList/CatView 1e39\n", "script line 1: expected an offset"},
      // Quoted input stays short and cannot drive the terminal.
      {"tap \x1b]0;owned\x07\n", "no object \"\\x1b]0;owned\\x07\""},
  };
  for (const auto& c : cases) {
    // Each script gets a newly started app, so what an earlier case did before its bad line is not
    // on screen in the next.
    AppRun run(dir.path());
    std::istringstream in(c.script);
    std::ostringstream err;
    EXPECT_EQ(run.runner->Run(in, err), 2) << c.script;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << c.message << " // " << err.str();
  }
}

// The long line has 2 to the 20th, or 1048576, bytes; the message states that size but stays under
// 400 bytes itself. In the last check 199 letters, a two-byte character and 10 more letters make
// 211 bytes, and the cut falls before the two-byte character, not inside it.
TEST(ScriptRunnerTest, MessagesNameTheScriptAndQuoteAHugeLineShortly) {
  TempDir dir;
  AppRun run(dir.path());
  run.runner->SetScriptName("open.txt");
  std::istringstream in("frames 1\n" + std::string(1 << 20, 'x') + "\n");
  std::ostringstream err;
  EXPECT_EQ(run.runner->Run(in, err), 2);
  EXPECT_EQ(err.str().rfind("open.txt: script line 2: unknown command \"xxx", 0), 0) << err.str();
  EXPECT_NE(err.str().find("... (1048576 bytes)"), std::string::npos);
  EXPECT_LT(err.str().size(), 400u);
  // A cut never splits a character.
  EXPECT_EQ(QuoteInput(std::string(199, 'a') + "\u00e9" + std::string(10, 'b')),
            "\"" + std::string(199, 'a') + "... (211 bytes)\"");
}

// Takes `room` bytes, then fails every write as a full disk or a closed terminal would.
class FullBuffer : public std::streambuf {
 public:
  explicit FullBuffer(size_t room) : room_(room) {}

 private:
  // The buffer has no storage of its own, so every character written arrives here. Returning eof
  // makes the stream set its bad bit, which is how a writer learns of the failure.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (room_ == 0) return traits_type::eof();
    --room_;
    return c;
  }
  size_t room_;
};

TEST(ScriptRunnerTest, OutputThatCannotBeWrittenFailsTheRunAtThatLine) {
  TempDir dir;
  const size_t prefsLine = AppRun(dir.path()).Run("prefs\n").size();
  struct Case {
    size_t room;
    const char* message;
  } cases[] = {
      {0, "script line 2: cannot write the output"},
      {prefsLine, "script line 4: cannot write the output"},  // the first prefs line fits
  };
  for (const auto& c : cases) {
    // Built without AppRun, whose runner writes to a string stream; this one has to write to the
    // failing buffer.
    App app(AppOptions{dir.path(), {}, {}});
    app.Start("31-05-18");
    FullBuffer buffer(c.room);
    std::ostream out(&buffer);
    auto runner = app.MakeRunner(out);
    std::istringstream in("frames 1\nprefs\nframes 1\nprefs\nprefs\n");
    std::ostringstream err;
    EXPECT_EQ(runner->Run(in, err), 1) << c.room;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << c.message << " // " << err.str();
  }
}

TEST(ScriptRunnerTest, WaitAndKeyAdvanceEngineTimeByWholeFrames) {
  TempDir dir;
  AppRun run(dir.path());
  // A reference, so the counter read below is the live one. Differences from the start are
  // compared because starting the app may already have run frames.
  auto& time = run.app.engine().time();
  const long start = time.frameCount;
  run.Run("wait 0.5\n");
  // Half a second is 30 frames, so script time runs at 60 frames a second.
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
  // Asserted first, so that parsing is tried only on a single line.
  ASSERT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  const auto dump = nlohmann::json::parse(line);
  EXPECT_EQ(dump["name"], "btnMaintxt");
  EXPECT_EQ(dump["text"]["text"], "Categories");
}

}  // namespace
}  // namespace vn::test
