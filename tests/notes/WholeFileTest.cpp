#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "NotesTestSupport.h"
#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"
#include "platform/files/DataFolder.h"

namespace vn::test {
namespace {

using platform::CopyFileAside;
using platform::ReadWholeFile;
using platform::ReplaceFileAtomically;

TEST(DataFolder, CreatesTheFolderWithItsParents) {
  TempDir dir;
  platform::DataFolder folder(dir / "a/b/c");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  EXPECT_EQ(folder.File("x.xml"), dir / "a/b/c/x.xml");
  Put(dir / "file", "x");
  EXPECT_THROW(platform::DataFolder(dir / "file/sub"), std::filesystem::filesystem_error);
}

TEST(ReadWholeFile, TellsMissingFromUnreadable) {
  TempDir dir;
  Put(dir / "f", std::string("a\0b\xEF\xBB\xBF", 6));
  auto read = ReadWholeFile(dir / "f");
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.bytes, std::string("a\0b\xEF\xBB\xBF", 6));

  auto missing = ReadWholeFile(dir / "none");
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.missing);

  std::filesystem::create_directory(dir / "folder");
  auto folder = ReadWholeFile(dir / "folder");
  EXPECT_FALSE(folder.ok);
  EXPECT_FALSE(folder.missing);
  EXPECT_NE(folder.error.find("folder"), std::string::npos);
}

TEST(ReplaceFileAtomically, CreatesAndReplacesLeavingNothingElse) {
  TempDir dir;
  ASSERT_TRUE(ReplaceFileAtomically(dir / "SaveData.xml", "first").ok);
  EXPECT_EQ(Bytes(dir / "SaveData.xml"), "first");
  ASSERT_TRUE(ReplaceFileAtomically(dir / "SaveData.xml", "second, longer").ok);
  ASSERT_TRUE(ReplaceFileAtomically(dir / "SaveData.xml", "").ok);
  EXPECT_EQ(Bytes(dir / "SaveData.xml"), "");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"SaveData.xml"});
}

TEST(ReplaceFileAtomically, FailuresKeepWhatWasThereAndLeaveNoTemporaryFile) {
  TempDir dir;
  std::filesystem::create_directory(dir / "SaveData.xml");
  Put(dir / "SaveData.xml/inside", "kept");
  auto overFolder = ReplaceFileAtomically(dir / "SaveData.xml", "new");
  EXPECT_FALSE(overFolder.ok);
  EXPECT_NE(overFolder.error.find("SaveData.xml"), std::string::npos);
  EXPECT_EQ(Bytes(dir / "SaveData.xml/inside"), "kept");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"SaveData.xml"});

  auto noFolder = ReplaceFileAtomically(dir / "missing/SaveData.xml", "new");
  EXPECT_FALSE(noFolder.ok);
  EXPECT_NE(noFolder.error.find("creating"), std::string::npos);
}

// A write that fails half-way (the file size limit stands in for a full disk). Runs in a child
// so the limit cannot touch the test program's own files.
TEST(ReplaceFileAtomically, FailedWriteLeavesThePreviousFileIntact) {
  TempDir dir;
  const std::string old(10000, 'o');
  Put(dir / "SaveData.xml", old);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto result = ReplaceFileAtomically(dir / "SaveData.xml", std::string(100000, 'n'));
    std::string report = (result.ok ? "ok" : "failed: ") + result.error;
    [[maybe_unused]] auto n = ::write(pipeFds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  char buffer[512] = {};
  [[maybe_unused]] auto n = ::read(pipeFds[0], buffer, sizeof buffer - 1);
  ::close(pipeFds[0]);
  std::string report = buffer;
  EXPECT_EQ(report.rfind("failed: writing", 0), 0u) << report;
  EXPECT_EQ(Bytes(dir / "SaveData.xml"), old);
  EXPECT_EQ(dir.Names(), std::set<std::string>{"SaveData.xml"});
}

NotesData SavedState(int n) {
  NotesData data;
  data._Cat = CategoryList({{n, 0, "state " + std::to_string(n), NoteList({})}});
  for (int i = 0; i < n % 300; ++i)
    data._Cat->front()._Note->push_back({i, n, "note", std::string(static_cast<size_t>(i), 'x')});
  return data;
}

// The notes file must always hold one whole saved state, however a loop of saves is killed.
TEST(ReplaceFileAtomically, KillDuringSavesLeavesOneWholeState) {
  TempDir dir;
  const auto file = dir / "SaveData.xml";
  Put(file, WriteNotesXml(SavedState(0)));
  std::mt19937 random(12345);
  for (int round = 0; round < 8; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int n = 1;; ++n) ReplaceFileAtomically(file, WriteNotesXml(SavedState(n)));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    NotesData read;
    try {
      read = ReadNotesXml(Bytes(file));
    } catch (const NotesXmlError& e) {
      FAIL() << "round " << round << ": " << e.what();
    }
    ASSERT_TRUE(read._Cat && read._Cat->size() == 1);
    EXPECT_EQ(read, SavedState(read._Cat->front().menu)) << "round " << round;
    for (const auto& name : dir.Names())
      if (name != "SaveData.xml") std::filesystem::remove(dir / name);  // a killed save's temp
  }
}

TEST(CopyFileAside, CopiesWithoutEverOverwriting) {
  TempDir dir;
  Put(dir / "a", "contents");
  ASSERT_TRUE(CopyFileAside(dir / "a", dir / "b").ok);
  EXPECT_EQ(Bytes(dir / "b"), "contents");
  Put(dir / "a", "changed");
  EXPECT_EQ(Bytes(dir / "b"), "contents") << "a copy, not a second name";

  Put(dir / "c", "other");
  EXPECT_FALSE(CopyFileAside(dir / "a", dir / "c").ok);
  EXPECT_EQ(Bytes(dir / "c"), "other");
  EXPECT_FALSE(CopyFileAside(dir / "none", dir / "d").ok);
  EXPECT_FALSE(std::filesystem::exists(dir / "d"));
}

}  // namespace
}  // namespace vn::test
