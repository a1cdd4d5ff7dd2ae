/*
 * Recognises when another program has changed the notes file and merges that change with the
 * records in memory, against the state both last shared. Loaded and Written set that shared state;
 * Handing has to come before Written, which adopts what was handed over. CheckFile then compares,
 * reads and merges the file, while TakeConflictCopy merges the copies sync tools leave beside it.
 * A writer thread saves the shared state to disk: it gets the records through one slot guarded by
 * mutex_, and its failures wait there for the next CheckFile to log.
 */
#include "notes/NotesSync.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <system_error>
#include <utility>

#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"
#include "platform/files/WholeFile.h"

namespace vn {

namespace {

// The records of a notes file, or why it cannot be read now.
struct ReadNotes {
  std::optional<NotesData> data;
  std::string error;
};

ReadNotes ReadNotesFile(const std::filesystem::path& file) {
  auto read = platform::ReadWholeFile(file);
  if (!read.ok) return {std::nullopt, read.error};
  // A sync tool that has only begun to write it.
  if (StripBom(read.bytes).empty()) return {std::nullopt, "it is empty"};
  // A half-written file makes the parser throw; the message becomes the reason, so callers can try
  // again later.
  try {
    return {ReadNotesXml(read.bytes), {}};
  } catch (const std::exception& e) {
    return {std::nullopt, e.what()};
  }
}

// True when both files hold the same bytes. They are read in pieces, so that comparing two large
// files holds no copy of either.
bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ea, eb;
  const auto size = std::filesystem::file_size(a, ea);
  // A base that does not exist yet ends here as "not the same", which makes WriterLoop write it.
  if (ea || size != std::filesystem::file_size(b, eb) || eb) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  // 256 KiB a piece: a file of 600,000 bytes takes three rounds of 262,144, 262,144 and 75,712
  // bytes.
  constexpr std::streamsize kPiece = 1 << 18;
  std::vector<char> pa(kPiece), pb(kPiece);
  std::uintmax_t compared = 0;
  while (compared < size) {
    fa.read(pa.data(), kPiece);
    fb.read(pb.data(), kPiece);
    const std::streamsize n = fa.gcount();
    // A file cut short meanwhile gives n = 0; without that test `compared` would stop advancing
    // and the loop would not end.
    if (n <= 0 || n != fb.gcount() || std::memcmp(pa.data(), pb.data(), static_cast<size_t>(n)))
      return false;
    compared += static_cast<std::uintmax_t>(n);
  }
  // Both ended where their size said: neither grew while being read.
  return fa.peek() == std::ifstream::traits_type::eof() &&
         fb.peek() == std::ifstream::traits_type::eof();
}

std::string Described(const OutsideChange& change, const std::string& name) {
  if (!change.merged) return name + " was changed by another program: loaded it again";
  std::string line = name + " was changed by another program: merged with the changes here";
  if (change.result.conflicts > 0)
    line += ", " + std::to_string(change.result.conflicts) +
            " notes changed on both sides are kept in both versions";
  if (!change.result.removed.empty())
    line += ", " + std::to_string(change.result.removed.size()) +
            " records deleted there go to the trash";
  return line;
}

}  // namespace

NotesSync::NotesSync(std::filesystem::path notesFile, Log log)
    : file_(std::move(notesFile)), log_(std::move(log)), watch_(file_) {
  // Started in the body, when the mutex, the condition and the flags the thread uses are all
  // built.
  writer_ = std::thread([this] { WriterLoop(); });
}

// A base still pending is written before the thread ends, since WriterLoop looks at the slot
// before it obeys stop_.
NotesSync::~NotesSync() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  writer_.join();
}

std::filesystem::path NotesSync::BaseFileOf(const std::filesystem::path& notesFile) {
  return notesFile.parent_path() / ("." + notesFile.stem().string() + ".base.xml");
}

std::vector<std::filesystem::path> NotesSync::ConflictCopiesOf(
    const std::filesystem::path& notesFile) {
  const std::string stem = notesFile.stem().string();
  const std::string ext = notesFile.extension().string();
  std::vector<std::filesystem::path> copies;
  std::error_code ec;
  // A folder that cannot be listed ends the loop with what was found so far.
  for (std::filesystem::directory_iterator it(notesFile.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The length test drops the notes file itself and keeps the subtraction below from wrapping:
    // "SaveData.xml" has 12 characters, no more than 8 + 4. A copy already renamed to
    // "….xml.merged" fails the test on the extension, so it is not found again.
    if (!name.starts_with(stem) || !name.ends_with(ext) || name.size() <= stem.size() + ext.size())
      continue;
    const std::string middle = name.substr(stem.size(), name.size() - stem.size() - ext.size());
    const bool syncthing = middle.starts_with(".sync-conflict-");
    // Nextcloud "(conflicted copy …)", Dropbox "(… conflicted copy …)".
    const bool copy = middle.starts_with(" (") && middle.ends_with(")") &&
                      middle.find("conflicted copy") != std::string::npos;
    if ((syncthing || copy) && it->is_regular_file(ec)) copies.push_back(it->path());
  }
  std::sort(copies.begin(), copies.end());
  return copies;
}

void NotesSync::Loaded(const NotesData& data, const platform::FileStamp& read) {
  base_ = data;
  // Keeps a Written without a new Handing from bringing back older records as the base.
  handed_ = data;
  waiting_ = false;
  active_ = true;
  // A change while it was being read shows at the next check.
  watch_.Know(read);
  WriteBase(data, read);
}

void NotesSync::Written() {
  // The records handed over, not the current ones: edits made while the save ran still differ from
  // the base and count as ours.
  base_ = handed_;
  active_ = true;
  watch_.Know();
  WriteBase(handed_);
}

bool NotesSync::Due(double now) {
  // With the last look at 10.0, 10.4 is too early and 11.0 is due; a clock that jumped back to 3.0
  // is due at once.
  if (now - polled_ < 1.0 && now >= polled_) return false;
  polled_ = now;
  return true;
}

std::optional<OutsideChange> NotesSync::CheckFile(const NotesData& current) {
  {
    std::lock_guard lock(mutex_);
    // Emptied as it is logged, so a failure is reported once. The callback runs with mutex_ held
    // and must not call back into anything that locks it, such as Loaded or Written.
    if (!baseError_.empty()) log_(std::exchange(baseError_, {}));
  }
  platform::FileStamp seen;
  if (!active_ || !watch_.Changed(&seen)) return std::nullopt;
  const std::string name = file_.filename().string();
  if (!seen.exists) {
    // Nothing there to lose: the next save writes the records here again.
    watch_.Know(seen);
    waiting_ = false;
    log_(name + " was removed by another program; the next save writes it again");
    return std::nullopt;
  }
  ReadNotes read = ReadNotesFile(file_);
  if (!read.data) {
    // The stamp is not passed to Know, so the next check sees the change again and retries.
    waiting_ = true;
    if (seen != unreadable_)
      log_(name + " was changed by another program but cannot be read yet (" + read.error +
           "); it is left alone, not saved over, and read again shortly");
    unreadable_ = seen;
    return std::nullopt;
  }
  watch_.Know(seen);
  waiting_ = false;
  OutsideChange change;
  change.from = file_.string();
  if (current == base_) {
    change.result.merged = *read.data;
  } else {
    change.result = MergeNoteVersions(base_, current, *read.data);
    change.merged = true;
  }
  // The base is what the file holds, not the merge result, which is not saved yet. If the base has
  // A, ours adds B and the file adds C, the result is A, B, C and the base A, C: B still counts as
  // our change.
  base_ = std::move(*read.data);
  // After a merge the result has to be saved anyway, and Written then writes the base.
  if (!change.merged) WriteBase(base_);
  log_(Described(change, name));
  return change;
}

// Handles one copy a call, because the next must be merged into this one's result. base_ stays as
// it is: the notes file itself has not changed.
std::optional<OutsideChange> NotesSync::TakeConflictCopy(const NotesData& current) {
  if (!active_) return std::nullopt;
  for (const auto& copy : ConflictCopiesOf(file_)) {
    const platform::FileStamp stamp = platform::FileStamp::Of(copy);
    if (auto it = skipped_.find(copy.string()); it != skipped_.end() && it->second == stamp)
      continue;
    ReadNotes read = ReadNotesFile(copy);
    if (!read.data) {
      skipped_[copy.string()] = stamp;
      log_("can't merge the conflict copy " + copy.filename().string() + ": " + read.error +
           "; it is left as it is");
      continue;
    }
    skipped_.erase(copy.string());
    // Where the copy and the file parted is not known: nothing is deleted, both versions of a
    // note that differs stay.
    OutsideChange change;
    change.from = copy.string();
    change.result = MergeNoteVersions(NotesData(), current, *read.data);
    // False when the copy brought nothing new, so there is nothing to save.
    change.merged = !(change.result.merged == current);
    std::filesystem::path merged = copy;
    merged += ".merged";
    std::error_code ec;
    std::filesystem::rename(copy, merged, ec);
    if (ec) {
      // The copy keeps its name and would be found again; its stamp stops it from being merged at
      // every call.
      skipped_[copy.string()] = stamp;
      log_("merged the conflict copy " + copy.filename().string() +
           " but can't rename it: " + ec.message());
    } else {
      log_("merged the conflict copy " + copy.filename().string() + " and renamed it " +
           merged.filename().string() +
           (change.result.conflicts > 0 ? "; " + std::to_string(change.result.conflicts) +
                                              " notes that differ are kept in both versions"
                                        : std::string()));
    }
    return change;
  }
  return std::nullopt;
}

void NotesSync::WriteBase(const NotesData& data, std::optional<platform::FileStamp> loaded) {
  {
    std::lock_guard lock(mutex_);
    // A newer base replaces one the thread has not taken yet; the stamp is replaced with it, so
    // the two stay a pair.
    pendingBase_ = data;
    pendingLoaded_ = loaded;
  }
  wake_.notify_all();
}

void NotesSync::WaitForBase() {
  std::unique_lock lock(mutex_);
  // The slot is emptied before the write starts, so writingBase_ has to cover the time until it
  // ends. A failed write ends the wait too.
  wake_.wait(lock, [this] { return !pendingBase_ && !writingBase_; });
}

void NotesSync::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || pendingBase_; });
    if (!pendingBase_) return;
    // The records' arrays are never changed in place, so they may be read here.
    NotesData data = std::move(*pendingBase_);
    pendingBase_.reset();
    const std::optional<platform::FileStamp> loaded = std::exchange(pendingLoaded_, std::nullopt);
    writingBase_ = true;
    // Released during the file work, so that WriteBase does not block the caller meanwhile.
    lock.unlock();
    std::string error;
    // An exception leaving the thread's function would terminate the program.
    try {
      const std::filesystem::path base = BaseFileOf(file_);
      // Most starts load the file as this app last wrote it, when the base got the same bytes:
      // it holds the loaded records already, so long as the file is still the one that was read.
      const bool current =
          loaded && SameBytes(base, file_) && platform::FileStamp::Of(file_) == *loaded;
      // The stamp was compared after the bytes, so a file replaced during the comparison also
      // leads to a write.
      if (!current) {
        auto written = platform::ReplaceFileAtomically(base, WriteNotesXml(data));
        if (!written) error = written.error;
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
    lock.lock();
    writingBase_ = false;
    wake_.notify_all();
    if (!error.empty())
      baseError_ =
          "can't save the merge base " + BaseFileOf(file_).filename().string() + ": " + error;
  }
}

}  // namespace vn
