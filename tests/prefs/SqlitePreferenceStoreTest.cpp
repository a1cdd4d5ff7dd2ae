/*
 * Checks a key-value preference store kept in an SQLite file, using real files, processes and
 * small disks. The early tests cover values, defaults and two stores open on one file; later ones
 * give the store a file it cannot read, a sound file it cannot use for now, and a disk that fills
 * while it is open. Setters are expected to return true even when values live in memory, so the
 * tests compare file bytes or open another store to learn what reached the disk. LockHolder and
 * the kill test fork children that report to the test over pipes.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "notes/NotesTestSupport.h"
#include "platform/prefs/SqlitePreferenceStore.h"

namespace vn::test {
namespace {

using platform::SqlitePreferenceStore;

TEST(SqlitePreferenceStore, FreshStoreReadsDefaults) {
  TempDir dir;
  SqlitePreferenceStore store(dir / SqlitePreferenceStore::kFileName);
  EXPECT_EQ(store.GetInt("LANGUAGE", 0), 0);
  // Reading the same missing key with a second default shows that the first read did not store its
  // own default.
  EXPECT_EQ(store.GetInt("LANGUAGE", -3), -3);
  EXPECT_EQ(store.GetString("AdsLastShowTime", ""), "");
  EXPECT_EQ(store.GetString("AdsLastShowTime", "d"), "d");
  EXPECT_FALSE(store.Has("LANGUAGE"));
}

TEST(SqlitePreferenceStore, StoresValuesOfEitherKind) {
  TempDir dir;
  SqlitePreferenceStore store(dir / "p.sqlite3");
  const std::string oddKey = "k'); DROP TABLE prefs; --";
  // The length is passed because a string built from the bare literal would stop at the zero byte
  // and hold just "a". In UTF-8 é takes two bytes and 世 three, which makes 14 in all.
  const std::string oddText = std::string("a\0b 'é' \"世\"", 14);
  // Both ends of the 32-bit range must come back exactly. The odd key must act as plain data:
  // pasted into a statement, its quote would end the literal and the rest would run as SQL.
  EXPECT_TRUE(store.SetInt("n", -2147483648));
  EXPECT_TRUE(store.SetInt(oddKey, 2147483647));
  EXPECT_TRUE(store.SetString("t", oddText));
  EXPECT_TRUE(store.SetString("empty", ""));
  EXPECT_EQ(store.GetInt("n", 0), -2147483648);
  EXPECT_EQ(store.GetInt(oddKey, 0), 2147483647);
  EXPECT_EQ(store.GetString("t", ""), oddText);
  // An empty string counts as a stored value, so the default "d" must not take its place.
  EXPECT_TRUE(store.Has("empty"));
  EXPECT_EQ(store.GetString("empty", "d"), "");

  // A key holds one value of one kind; the other kind reads as its default.
  EXPECT_EQ(store.GetInt("t", 5), 5);
  EXPECT_EQ(store.GetString("n", "d"), "d");
  EXPECT_TRUE(store.SetString("n", "now text"));
  EXPECT_EQ(store.GetInt("n", 5), 5);
  EXPECT_EQ(store.GetString("n", ""), "now text");
  EXPECT_TRUE(store.SetInt("n", 3));
  EXPECT_EQ(store.GetInt("n", 0), 3);
}

TEST(SqlitePreferenceStore, WritesAreSeenAtOnceAndAfterReopening) {
  TempDir dir;
  const auto file = dir / "p.sqlite3";
  {
    SqlitePreferenceStore writer(file);
    // Both stores stay open on one file, so a reader that kept the values from its opening, or
    // from its first read, would fail one of the two checks below.
    SqlitePreferenceStore reader(file);
    writer.SetInt("LANGUAGE", 7);
    EXPECT_EQ(reader.GetInt("LANGUAGE", 0), 7);
    writer.SetInt("LANGUAGE", 8);
    EXPECT_EQ(reader.GetInt("LANGUAGE", 0), 8);
    reader.SetString("AdsLastShowTime", "2026-12-22 21:30:00");
  }
  SqlitePreferenceStore reopened(file);
  EXPECT_EQ(reopened.GetInt("LANGUAGE", 0), 8);
  EXPECT_EQ(reopened.GetString("AdsLastShowTime", ""), "2026-12-22 21:30:00");
}

// What cannot be used as a store is moved aside whole, and a fresh store takes its place.
TEST(SqlitePreferenceStore, UnusableFileIsMovedAsideAndAFreshStoreStarts) {
  struct Case {
    const char* what;
    // Leaves at the given path a file that the store cannot use. An ASSERT inside it ends only
    // this function, not the test that called it.
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"not a database", [](const auto& file) { Put(file, std::string(4096, 'j')); }},
      {"second page damaged",
       [](const auto& file) {
         {
           // The inner scope closes the store before its bytes are read and rewritten, so no open
           // connection changes the file in between.
           SqlitePreferenceStore store(file);
           store.SetInt("FIRST_RUN", 1);
         }
         std::string bytes = Bytes(file);
         ASSERT_GE(bytes.size(), 8192u);
         // Bytes 4096 to 8191 are overwritten and the first 4096 stay, so the file still begins
         // with a valid SQLite header. The size check above guarantees that there is a whole block
         // to replace.
         bytes.replace(4096, 4096, std::string(4096, '\xA5'));
         Put(file, bytes);
       }},
      {"a table of another shape",
       [](const auto& file) {
         // The outer quotes belong to the shell and the inner ones to Python and SQL. With -c, the
         // file path arrives as sys.argv[1].
         const std::string make =
             "/usr/bin/python3 -c \"import sqlite3, sys; sqlite3.connect(sys.argv[1]).execute("
             "'CREATE TABLE prefs (name TEXT, data BLOB)')\" '" +
             file.string() + "'";
         ASSERT_EQ(std::system(make.c_str()), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto file = dir / "p.sqlite3";
    c.make(file);
    // Taken before the store opens the file, so the copy set aside can be compared with the
    // untouched original.
    const std::string before = Bytes(file);
    {
      SqlitePreferenceStore store(file);
      EXPECT_EQ(store.GetInt("FIRST_RUN", -1), -1);
      EXPECT_TRUE(store.SetInt("FIRST_RUN", 2));
    }
    std::vector<std::string> aside;
    // Names holding "-wal" are left out because SQLite keeps its write-ahead log in a companion
    // file, which may be moved along with the main one. Exactly one main file must remain in the
    // count.
    for (const auto& name : dir.Names())
      if (name.rfind("p.sqlite3.unreadable-", 0) == 0 && name.find("-wal") == std::string::npos)
        aside.push_back(name);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(Bytes(dir / aside[0]), before);
    EXPECT_EQ(SqlitePreferenceStore(file).GetInt("FIRST_RUN", 0), 2);
  }
}

// Holds an exclusive lock on an SQLite file from another process until the object goes.
class LockHolder {
 public:
  // Returns once the child has printed its line or ended. A failure leaves locked() false instead
  // of throwing, so callers must check it before relying on the lock.
  explicit LockHolder(const std::filesystem::path& file) {
    // The leading exec replaces the shell with Python, so pid_ is the process that owns the lock.
    // isolation_level=None keeps the module from opening transactions itself. The exclusive
    // locking mode matters because in WAL mode BEGIN EXCLUSIVE alone still lets others read.
    const std::string command =
        "exec /usr/bin/python3 -c \"import sqlite3, sys, time\n"
        "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
        "c.execute('PRAGMA locking_mode=EXCLUSIVE')\n"
        "c.execute('BEGIN EXCLUSIVE')\n"
        "c.execute('SELECT count(*) FROM sqlite_schema').fetchall()\n"
        "print('locked', flush=True)\n"
        "sys.stdin.read()\" '" +
        file.string() + "'";
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(toChild[0], 0);
      ::dup2(fromChild[1], 1);
      // Its standard input must end when the test closes the only writer.
      for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    stdin_ = toChild[1];
    // Its whole line is read, and the pipe stays open while it runs: a write into a closed pipe
    // would end it, and the lock with it, before the test is done.
    stdout_ = fromChild[0];
    // Reading stops at the newline, at end of file or after 16 characters. If Python fails to
    // start or to get the lock, its end of the pipe closes without the word and locked_ stays
    // false.
    std::string said;
    char c = 0;
    while (said.size() < 16 && ::read(stdout_, &c, 1) == 1 && c != '\n') said += c;
    locked_ = said == "locked";
  }
  // The order matters: closing the child's input ends its read and lets it exit, which is what
  // waitpid waits for. Waiting first would hang. After the destructor the lock is gone, not merely
  // about to go.
  ~LockHolder() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    if (stdout_ >= 0) ::close(stdout_);
  }
  // A copy would close the same descriptors and wait for the same child a second time.
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  bool locked_ = false;
};

// A sound store that cannot be used now (another process holds it, the disk is full or
// read-only) is never moved aside: its file and values stay, and the run goes on in memory.
TEST(SqlitePreferenceStore, SoundStoreThatCannotBeUsedNowIsKept) {
  enum class Trouble { Locked, Full, ReadOnly };
  const struct {
    const char* what;
    Trouble trouble;
  } cases[] = {
      {"locked by another process", Trouble::Locked},
      {"on a full disk", Trouble::Full},
      {"on a read-only disk", Trouble::ReadOnly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SmallDisk disk(dir / "disk", "256k");
    // Skipping ends the whole test, not just this case. The locked case needs no mount and comes
    // first, so it is checked even without root.
    if (c.trouble != Trouble::Locked && !disk.mounted())
      GTEST_SKIP() << "mounting a tmpfs needs root";
    const auto file = (c.trouble == Trouble::Locked ? dir / "p.sqlite3" : dir / "disk/p.sqlite3");
    {
      SqlitePreferenceStore store(file);
      ASSERT_TRUE(store.SetInt("LANGUAGE", 5));
      ASSERT_TRUE(store.SetInt("total_request", 9));
    }
    // The store above is closed by now, so this is the settled file with 5 and 9 in it.
    const std::string before = Bytes(file);
    std::optional<LockHolder> lock;
    if (c.trouble == Trouble::Locked) {
      lock.emplace(file);
      ASSERT_TRUE(lock->locked());
    }
    if (c.trouble == Trouble::Full) disk.Fill();
    if (c.trouble == Trouble::ReadOnly) {
      ASSERT_TRUE(disk.MakeReadOnly());
    }
    {
      SqlitePreferenceStore store(file);
      EXPECT_EQ(store.GetInt("LANGUAGE", 0), 5) << "the run starts from the stored values";
      EXPECT_TRUE(store.SetInt("LANGUAGE", 7));
      EXPECT_EQ(store.GetInt("LANGUAGE", 0), 7) << "the run keeps what it set";
    }
    // Releases the lock before the file is opened again below; in the other cases the optional is
    // empty and this does nothing.
    lock.reset();
    EXPECT_EQ(Bytes(file), before);
    for (const auto& name : std::filesystem::directory_iterator(file.parent_path()))
      EXPECT_EQ(name.path().filename().string().find("unreadable"), std::string::npos);
    SqlitePreferenceStore again(file);
    // The 7 set during the trouble lived in memory only, so the file still gives 5.
    EXPECT_EQ(again.GetInt("LANGUAGE", 0), 5);
    EXPECT_EQ(again.GetInt("total_request", 0), 9);
  }
}

// A write that the disk refuses mid-run (it filled up) moves the run into memory from then on.
TEST(SqlitePreferenceStore, DiskFillingUpMidRunKeepsTheFileAndTheRunsValues) {
  TempDir dir;
  SmallDisk disk(dir / "disk", "256k");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const auto file = dir / "disk/p.sqlite3";
  SqlitePreferenceStore store(file);
  ASSERT_TRUE(store.SetInt("LANGUAGE", 5));
  disk.Fill();
  // 64 KiB cannot fit into space left over in the file's existing pages, so the write has to ask
  // the full disk for more.
  const std::string big(64 << 10, 'x');
  EXPECT_TRUE(store.SetString("AdsLastShowTime", big));
  EXPECT_EQ(store.GetString("AdsLastShowTime", ""), big);
  EXPECT_EQ(store.GetInt("LANGUAGE", 0), 5);
  EXPECT_TRUE(store.SetInt("total_request", 3));
  EXPECT_EQ(store.GetInt("total_request", 0), 3);
  for (const auto& name : dir.Names()) EXPECT_EQ(name.find("unreadable"), std::string::npos);
}

TEST(SqlitePreferenceStore, FileIsPrivateToTheUser) {
  TempDir dir;
  // With the mask at 0 nothing is stripped from the mode of a new file, so 0600 can only come from
  // the store. The mask belongs to the whole process and is put back afterwards.
  const mode_t umask = ::umask(0);
  {
    SqlitePreferenceStore store(dir / "p.sqlite3");
    store.SetInt("LANGUAGE", 1);
  }
  ::umask(umask);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "p.sqlite3").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SqlitePreferenceStore, WithNowhereToWriteKeepsValuesInMemoryForTheRun) {
  // No folder can be created under /proc, even by root, so this holds whatever user runs the test.
  SqlitePreferenceStore store("/proc/no-such-folder/p.sqlite3");
  EXPECT_EQ(store.GetInt("LANGUAGE", 0), 0);
  EXPECT_TRUE(store.SetInt("LANGUAGE", 4));
  EXPECT_EQ(store.GetInt("LANGUAGE", 0), 4);
}

// A child counts up, reporting each value once its set has returned; however it is killed, the
// reopened store holds at least the last reported value.
TEST(SqlitePreferenceStore, SetSurvivesSigkillRightAfterIt) {
  TempDir dir;
  const auto file = dir / "p.sqlite3";
  // The fixed seed gives the same series of delays, 5 to 44 ms, in each run.
  std::mt19937 random(7);
  for (int round = 0; round < 6; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      SqlitePreferenceStore store(file);
      for (int value = store.GetInt("total_request", 0) + 1;; ++value) {
        // _exit leaves without running the exit handlers copied from the test process. The codes
        // tell a refused set (2) from a failed report (3).
        if (!store.SetInt("total_request", value)) ::_exit(2);
        if (::write(fds[1], &value, sizeof value) != sizeof value) ::_exit(3);
      }
    }
    ::close(fds[1]);
    int reported = 0;
    int value = 0;
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(5 + static_cast<int>(random() % 40));
    // The read blocks, so the deadline is looked at only between reports. After the kill, the pipe
    // is drained for values sent but not yet read; that loop ends because the parent has closed
    // its own write end.
    while (std::chrono::steady_clock::now() < until &&
           ::read(fds[0], &value, sizeof value) == sizeof value)
      reported = value;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(fds[0], &value, sizeof value) == sizeof value) reported = value;
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);

    SqlitePreferenceStore reopened(file);
    int stored = reopened.GetInt("total_request", 0);
    EXPECT_GE(stored, reported) << "round " << round;
    // The child can die after a set but before its report: with 41 reported, 42 may be stored, but
    // not 43.
    EXPECT_LE(stored, reported + 1) << "round " << round;
  }
}

}  // namespace
}  // namespace vn::test
