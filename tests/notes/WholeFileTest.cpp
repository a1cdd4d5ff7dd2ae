/*
 * Checks the platform's file functions against real files in a scratch folder: reading a whole
 * file up to a limit, replacing one in a single step, copying one aside and creating private
 * folders. The tests put files in place, call the function and then compare bytes, permission bits
 * and the folder's list of names, so a leftover temporary file fails a test just as wrong contents
 * do. Two of them fork a child, because a file size limit or a SIGKILL hits a whole process. The
 * kill test relies on SavedState, whose result can be rebuilt from the one number stored in the
 * file.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
  // A plain file in the middle of the path makes folder creation fail for every user, while a
  // read-only folder would not stop root.
  Put(dir / "file", "x");
  EXPECT_THROW(platform::DataFolder(dir / "file/sub"), std::filesystem::filesystem_error);
  // At run time (an export's folders) the same failure comes back as a result naming the folder.
  const auto made = platform::CreatePrivateFolders(dir / "file/sub/deeper");
  EXPECT_FALSE(made);
  EXPECT_NE(made.error.find("cannot create folder"), std::string::npos) << made.error;
  // The error names the component in the way, dir/file, and not the whole path that was asked for.
  EXPECT_NE(made.error.find("[" + (dir / "file").string() + "]"), std::string::npos) << made.error;
  EXPECT_TRUE(platform::CreatePrivateFolders(dir / "a/b"));
}

TEST(ReadWholeFile, TellsMissingFromUnreadable) {
  TempDir dir;
  // The explicit length of 6 keeps the zero byte; without it the string would end after "a". The
  // byte order mark must come back too, as this function returns raw bytes.
  Put(dir / "f", std::string("a\0b\xEF\xBB\xBF", 6));
  auto read = ReadWholeFile(dir / "f");
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.bytes, std::string("a\0b\xEF\xBB\xBF", 6));

  auto missing = ReadWholeFile(dir / "none");
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.missing);

  // A folder exists but has no bytes to read, so both ok and missing are false. Callers need this
  // difference to tell a first run from a file they must not replace.
  std::filesystem::create_directory(dir / "folder");
  auto folder = ReadWholeFile(dir / "folder");
  EXPECT_FALSE(folder.ok);
  EXPECT_FALSE(folder.missing);
  EXPECT_NE(folder.error.find("folder"), std::string::npos);
}

TEST(ReplaceFileWithPieces, WritesThemInOrder) {
  TempDir dir;
  // More pieces than one writev takes, empty ones among them.
  platform::FilePieces pieces;
  std::string whole;
  for (int i = 0; i < 3000; ++i) {
    // Every seventh piece is empty, 429 of the 3000. The other 2571 still exceed the 1024 that one
    // writev takes on Linux, so at least three calls are needed.
    std::string piece = i % 7 == 0 ? std::string() : std::to_string(i) + ",";
    whole += piece;
    // The piece is added to whole first, because the move leaves it without usable contents.
    pieces.Add(std::make_shared<const std::string>(std::move(piece)));
  }
  ASSERT_TRUE(platform::ReplaceFileWithPieces(dir / "SaveData.xml", pieces).ok);
  EXPECT_EQ(ReadWholeFile(dir / "SaveData.xml").bytes, whole);
  EXPECT_EQ(pieces.Joined(), whole);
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
  // A file cannot be renamed onto a folder, so the replacement must fail, and the names checked
  // below show that no temporary file stays behind.
  std::filesystem::create_directory(dir / "SaveData.xml");
  Put(dir / "SaveData.xml/inside", "kept");
  auto overFolder = ReplaceFileAtomically(dir / "SaveData.xml", "new");
  EXPECT_FALSE(overFolder.ok);
  EXPECT_NE(overFolder.error.find("SaveData.xml"), std::string::npos);
  EXPECT_EQ(Bytes(dir / "SaveData.xml/inside"), "kept");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"SaveData.xml"});

  // A missing parent folder is reported, not created.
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
    // The new contents are 100000 bytes, so the write runs into the 4096-byte limit. SIGXFSZ would
    // end the process by default; with it ignored, write fails with EFBIG and the function can
    // report it.
    rlimit limit{4096, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto result = ReplaceFileAtomically(dir / "SaveData.xml", std::string(100000, 'n'));
    // Expectations checked in the child would not reach the parent's test result, so the outcome
    // travels as text through the pipe. The child leaves with _exit, which runs no destructors and
    // so keeps the folder for the parent.
    std::string report = (result.ok ? "ok" : "failed: ") + result.error;
    [[maybe_unused]] auto n = ::write(pipeFds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  // Waiting before reading works because the short report fits in the pipe's buffer, so the
  // child's write does not block.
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

// Builds a state that follows wholly from n: the category's menu holds n, and there are n % 300
// notes, note i having i letters of text. For n = 302 that is two notes, with the texts "" and
// "x". Sizes differ from one save to the next, so a mix of two states would not compare equal.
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
  // The fixed seed gives the same sequence of delays in every run.
  std::mt19937 random(12345);
  for (int round = 0; round < 8; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The loop has no exit, so the child never reaches the parent's code below; only the signal
      // ends it.
      for (int n = 1;; ++n) ReplaceFileAtomically(file, WriteNotesXml(SavedState(n)));
    }
    // Between 2 and 32 ms, so the kill can fall at any stage of a save. If it comes before the
    // first save is done, the file still holds the state of the round before.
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
    // The menu number read from the file says which state it claims to be; building that state
    // again checks all the rest.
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
  // A copy that fails must not leave an empty destination behind either.
  EXPECT_FALSE(CopyFileAside(dir / "none", dir / "d").ok);
  EXPECT_FALSE(std::filesystem::exists(dir / "d"));
}

// Returns the permission bits with setuid, setgid and sticky, or 0 when stat fails. No test
// expects 0, so a missing file shows up as a mismatch.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Notes are private: whatever the umask lets through, a new file is the user's alone, a file the
// user made stricter stays so, and only folders the app makes are made private.
TEST(PrivateFiles, NewFilesAre0600AndStricterModesStay) {
  TempDir dir;
  // With a umask of 0 nothing is masked out, so a mode of 0600 must come from the code under test.
  // The umask belongs to the whole process, hence the old value is kept.
  const mode_t umask = ::umask(0);
  ASSERT_TRUE(ReplaceFileAtomically(dir / "new.xml", "x").ok);
  EXPECT_EQ(ModeOf(dir / "new.xml"), 0600u);
  // The mode afterwards is the old one limited to the owner's read and write bits: 0640 & 0600
  // gives 0600, while 0400 stays 0400.
  const struct {
    mode_t before, after;
  } modes[] = {{0644, 0600}, {0666, 0600}, {0400, 0400}, {0640, 0600}, {0600, 0600}};
  for (const auto& m : modes) {
    Put(dir / "old.xml", "x");
    ASSERT_EQ(::chmod((dir / "old.xml").c_str(), m.before), 0);
    ASSERT_TRUE(ReplaceFileAtomically(dir / "old.xml", "y").ok);
    EXPECT_EQ(ModeOf(dir / "old.xml"), m.after) << std::oct << m.before;
  }
  ASSERT_TRUE(CopyFileAside(dir / "old.xml", dir / "aside").ok);
  EXPECT_EQ(ModeOf(dir / "aside"), 0600u);

  std::filesystem::create_directory(dir / "shared");
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 0755), 0);
  platform::DataFolder folder(dir / "shared/a/b");
  EXPECT_EQ(ModeOf(dir / "shared"), 0755u);
  EXPECT_EQ(ModeOf(dir / "shared/a"), 0700u);
  EXPECT_EQ(ModeOf(dir / "shared/a/b"), 0700u);
  ::umask(umask);
}

// A notes file linked into another folder (a synced one) is saved through the link, crash-safely
// beside its target; the link stays a link.
TEST(ReplaceFileAtomically, SavesThroughSymbolicLinksToTheirTarget) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name, what it points at
    std::string target;
  } cases[] = {
      {"relative", {{"SaveData.xml", "synced/notes.xml"}}, "synced/notes.xml"},
      {"absolute", {{"SaveData.xml", "@/synced/notes.xml"}}, "synced/notes.xml"},
      {"a chain", {{"SaveData.xml", "link2"}, {"link2", "synced/notes.xml"}}, "synced/notes.xml"},
      {"to a file not made yet", {{"SaveData.xml", "synced/new.xml"}}, "synced/new.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::create_directory(dir / "synced");
    Put(dir / "synced/notes.xml", "old");
    // A leading @ is replaced by the scratch folder's path, which is known only at run time. The
    // other targets stay relative, and the system resolves those from the folder holding the link.
    for (const auto& [name, to] : c.links)
      std::filesystem::create_symlink(to[0] == '@' ? dir.path().string() + to.substr(1) : to,
                                      dir / name);
    ASSERT_TRUE(ReplaceFileAtomically(dir / "SaveData.xml", "new").ok);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "SaveData.xml"));
    EXPECT_EQ(Bytes(dir / c.target), "new");
    EXPECT_EQ(Bytes(dir / "SaveData.xml"), "new");
    // Names lists the top level only, so this shows that no temporary file was left beside the
    // link.
    std::set<std::string> expected{"synced"};
    for (const auto& link : c.links) expected.insert(link.first);
    EXPECT_EQ(dir.Names(), expected);
  }
}

TEST(ReadWholeFile, StopsAtItsSizeLimit) {
  TempDir dir;
  // 5000 bytes against a limit of 4096 fail without handing back a part of them, while a limit
  // equal to the size is enough.
  Put(dir / "big", std::string(5000, 'b'));
  auto big = ReadWholeFile(dir / "big", 4096);
  EXPECT_FALSE(big.ok);
  EXPECT_FALSE(big.missing);
  EXPECT_TRUE(big.bytes.empty());
  EXPECT_TRUE(ReadWholeFile(dir / "big", 5000).ok);

  // A link to a device that never ends is read no further than the limit.
  std::filesystem::create_symlink("/dev/zero", dir / "SaveData.xml");
  const auto start = std::chrono::steady_clock::now();
  // The device reports no useful size beforehand, so the default limit has to be applied to the
  // bytes as they are read.
  auto endless = ReadWholeFile(dir / "SaveData.xml");
  EXPECT_FALSE(endless.ok);
  EXPECT_NE(endless.error.find("larger than 256 MiB"), std::string::npos) << endless.error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
}  // namespace vn::test
