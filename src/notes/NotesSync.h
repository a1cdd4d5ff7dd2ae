#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "notes/NotesData.h"
#include "notes/NotesMerge.h"
#include "platform/files/FileWatch.h"

namespace vn {

// What the notes file held when another program (a sync tool) changed it, and what to go on with.
struct OutsideChange {
  NotesMergeResult result;  // the records to go on with, and what the merge took out of ours
  bool merged = false;      // ours had changes of its own: the result must be saved
  std::string from;         // the file it came from (the notes file or a conflict copy)
};

// Keeps the notes file's merge base and notices when another program changes the file, so that
// a file synced between computers is merged instead of saved over.
//
// The base is the state this app and the file last shared: what was loaded or last written. It
// is kept in memory and in ".SaveData.base.xml" beside the notes file (written on a thread of
// its own, crash-safely), so that a later run has it for the conflict copies sync tools leave.
class NotesSync {
 public:
  using Log = std::function<void(const std::string&)>;

  NotesSync(std::filesystem::path notesFile, Log log);
  ~NotesSync();
  NotesSync(const NotesSync&) = delete;
  NotesSync& operator=(const NotesSync&) = delete;

  static std::filesystem::path BaseFileOf(const std::filesystem::path& notesFile);
  // The conflict copies of `notesFile` that sync tools left beside it, oldest name first:
  // "<name>.sync-conflict-*.xml", "<name> (conflicted copy *).xml",
  // "<name> (*conflicted copy*).xml".
  static std::vector<std::filesystem::path> ConflictCopiesOf(
      const std::filesystem::path& notesFile);

  const NotesData& base() const { return base_; }
  // The file holds `data`, just read; `read` is how it looked before it was read. It is the base,
  // and that file is the one known. The base on disk is left as it is when it already holds the
  // same bytes as the file, and the file is still the one read.
  void Loaded(const NotesData& data, const platform::FileStamp& read);
  // `data` is on its way to the file.
  void Handing(const NotesData& data) { handed_ = data; }
  // What was last handed over is on disk now.
  void Written();
  // Blocks until the base handed to its thread is on disk.
  void WaitForBase();
  // True while the file was changed outside and could not be read yet: it must not be saved
  // over until it can be merged.
  bool Waiting() const { return waiting_; }

  // True at most once a second of `now` (seconds): time to look at the file and the folder.
  bool Due(double now);
  // Reads the file when another program changed it: its records merged with `current` (or
  // alone, when `current` has nothing new since the base). Nothing when the file is as this app
  // left it, is gone, or cannot be read yet (left alone and tried again at the next check), and
  // before the file was first loaded or written.
  std::optional<OutsideChange> CheckFile(const NotesData& current);
  // The next conflict copy, merged into `current` (deletes are not taken from a copy: the state
  // it started from is not known), and renamed to "<copy>.merged". Nothing when there is none;
  // a copy that cannot be read is left as it is and skipped until it changes.
  std::optional<OutsideChange> TakeConflictCopy(const NotesData& current);

 private:
  // `loaded`: the base comes from the file as it was then, and need not be written when the
  // base on disk holds the same bytes as the file.
  void WriteBase(const NotesData& data, std::optional<platform::FileStamp> loaded = std::nullopt);
  void WriterLoop();

  std::filesystem::path file_;
  Log log_;
  platform::FileWatch watch_;
  NotesData base_;
  NotesData handed_;
  bool waiting_ = false;
  bool active_ = false;  // the file was loaded or written: there is a base
  double polled_ = -1e300;
  platform::FileStamp unreadable_;  // the stamp of the file last found unreadable, logged once
  std::map<std::string, platform::FileStamp> skipped_;  // conflict copies that could not be merged

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<NotesData> pendingBase_;
  std::optional<platform::FileStamp> pendingLoaded_;  // the stamp of the file it was loaded from
  bool writingBase_ = false;
  std::string baseError_;  // why the last base write failed, for the log on the main thread
  bool stop_ = false;
  std::thread writer_;
};

}  // namespace vn
