#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "ScreenTestSupport.h"

namespace vn::test {
namespace {

// Enough notes that one write takes a few milliseconds, so edits and writes overlap.
NotesData Seed() {
  NotesData data = Records({1500, 1500});
  (*data._Cat)[0]._Note->at(1).fulltext = "";
  return data;
}

std::string TypeLine(const std::string& text) {
  return std::string("type ") + kNoteField + " " + nlohmann::json(text).dump();
}

// Typed text: every prefix differs from every other, so the file tells which state it holds.
std::string Typed(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

struct Session {
  explicit Session(const TempDir& dir) : app(AppOptions{dir.path(), {}, {"FIRST_RUN=1"}}) {
    app.Start("31-05-18");
    runner = app.MakeRunner(out);
    runner->RunLine("tap 0000Category");
    runner->RunLine("tap 0001Category");
  }
  App app;
  std::ostringstream out;
  std::unique_ptr<ScriptRunner> runner;
};

TEST(Saving, LeavingTheAppOrTheSceneWaitsForTheLastWrite) {
  TempDir dir;
  Put(dir / "SaveData.xml", WriteNotesXml(Seed()));
  {
    Session s(dir);
    for (size_t n = 1; n <= 30; ++n) s.runner->RunLine(TypeLine(Typed(n)));
  }
  EXPECT_EQ(ReadNotesXml(Bytes(dir / "SaveData.xml"))._Cat->at(0)._Note->at(1).fulltext, Typed(30));

  Session s(dir);
  s.runner->RunLine(TypeLine("before the scene goes"));
  s.app.engine().scenes().LoadScene("31-05-18");
  for (int frame = 0; frame < 10 && s.app.engine().scenes().loading(); ++frame)
    s.runner->RunLine("frames 1");
  ASSERT_FALSE(s.app.engine().scenes().loading());
  s.runner->RunLine("frames 1");
  // The new scene's screen loaded the file after the old scene's last write.
  const UI& reloaded = *s.app.engine().FindObjectOfType<UI>();
  ASSERT_NE(reloaded.ndata._Cat, nullptr);
  EXPECT_EQ(reloaded.ndata._Cat->at(0)._Note->at(1).fulltext, "before the scene goes");
  const auto& log = s.app.engine().log().all();
  EXPECT_NE(std::find(log.begin(), log.end(), "file saved"), log.end());
}

// A child types into a note, one character a frame, and reports every few frames the length
// whose save it waited for. Killed at a random moment, it must leave a file that reads back as
// one whole state of the records: the note holds some prefix of the typing no shorter than the
// last one reported, and every other record is as it was.
TEST(Saving, KilledWhileTypingLeavesOneWholeStateNoOlderThanTheLastCompletedWrite) {
  const std::string seedBytes = WriteNotesXml(Seed());
  std::mt19937 random(20261223);
  for (int round = 0; round < 40; ++round) {
    TempDir dir;
    Put(dir / "SaveData.xml", seedBytes);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      Session s(dir);
      if (::write(report[1], "0\n", 2) != 2) std::_Exit(1);
      for (size_t n = 1;; ++n) {
        s.runner->RunLine(TypeLine(Typed(n)));
        if (n % 5 != 0) continue;
        s.app.WaitForSaves();
        char line[32];
        const int size = std::snprintf(line, sizeof line, "%zu\n", n);
        if (::write(report[1], line, static_cast<size_t>(size)) != size) std::_Exit(1);
      }
    }
    ::close(report[1]);
    // Typing starts once the screen is up.
    std::string reports(2, '\0');
    ASSERT_EQ(::read(report[0], reports.data(), 2), 2);
    ::fcntl(report[0], F_SETFL, O_NONBLOCK);
    std::this_thread::sleep_for(std::chrono::microseconds(1000 + random() % 80000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
      reports.append(buffer, static_cast<size_t>(got));
    ::close(report[0]);
    size_t durable = 0;
    for (size_t at = 0, end; (end = reports.find('\n', at)) != std::string::npos; at = end + 1)
      durable = std::stoul(reports.substr(at, end - at));

    NotesData read;
    try {
      read = ReadNotesXml(Bytes(dir / "SaveData.xml"));
    } catch (const NotesXmlError& e) {
      FAIL() << "round " << round << ": " << e.what();
    }
    const std::string text = read._Cat->at(0)._Note->at(1).fulltext.value_or("(absent)");
    EXPECT_EQ(text, Typed(text.size())) << "round " << round;
    EXPECT_GE(text.size(), durable) << "round " << round;
    NotesData expected = ReadNotesXml(seedBytes);
    (*expected._Cat)[0]._Note->at(1).fulltext = text;
    EXPECT_EQ(read, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace vn::test
