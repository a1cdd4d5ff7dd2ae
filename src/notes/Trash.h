#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "notes/Category.h"
#include "notes/NotesData.h"
#include "platform/files/WholeFile.h"

namespace vn {

// What one delete removed: a category with its notes, or one note with the category it was in.
struct TrashEntry {
  enum class Kind { Category, Note };

  std::int64_t id = 0;       // unique in its trash, given when the entry is kept
  std::int64_t deleted = 0;  // when, in seconds since 1970 (UTC)
  Kind kind = Kind::Note;
  // The category's place in the list, or the note's place in its category.
  std::int32_t index = 0;
  // A note's category: its place, name and colour, to find it again or make it anew.
  std::int32_t categoryIndex = 0;
  // For a category the whole record; for a note its category without notes.
  Category category;
  Notes note;

  static TrashEntry OfCategory(const Category& category, int index);
  static TrashEntry OfNote(const Category& category, int categoryIndex, const Notes& note,
                           int index);
};

// Where a restored entry went back into the records.
struct RestoredPlace {
  int category = 0;               // the category's index (the restored one, or the note's)
  int note = -1;                  // the note's index, -1 for a category
  bool categoryInserted = false;  // a category was put back or made anew at `category`
};

// Puts an entry back at its old place (or the end, when the list is shorter now). A note whose
// category is gone goes into a category of the same name, made anew at the old place when there
// is none. The records' arrays are never changed in place (a save may be reading them): the
// arrays on the way are replaced by changed copies.
RestoredPlace RestoreEntry(NotesData& data, const TrashEntry& entry);

// The trash: entries that deletes removed from the notes, kept in their own file so that a
// delete can always be undone. The file ("Trash.jsonl" in the data folder) holds one JSON object
// per entry and line, oldest first, and is replaced crash-safely as the notes file is; every
// change is on disk before the call returns, so a delete that keeps first and then saves the
// notes can never lose a record. JSON lines because a damaged line costs only that entry, and
// `notes trash` prints the same objects; a text that is not UTF-8 is kept as its bytes in hex.
class Trash {
 public:
  static constexpr int kMaxEntries = 10000;
  static constexpr std::chrono::hours kKeptFor{24 * 30};

  using Log = std::function<void(const std::string&)>;

  Trash(std::filesystem::path file, Log log);

  // Reads the file. A missing file is an empty trash; one that cannot be read (or lines of it)
  // is copied aside as "<name>.unreadable-<UTC time>" first, and what could be read is kept.
  void Load();
  // Removes the entries deleted more than 30 days before `now` and says so in the log.
  platform::FileResult Purge(std::int64_t now);

  // Oldest first.
  const std::vector<TrashEntry>& entries() const { return entries_; }
  const TrashEntry* Find(std::int64_t id) const;
  const std::filesystem::path& file() const { return file_; }

  // Adds the entry and writes the file; the oldest entries go beyond 10,000. On failure the
  // trash is as before and the result says why. Returns the entry's id in `id`.
  platform::FileResult Keep(TrashEntry entry, std::int64_t* id = nullptr);
  platform::FileResult Remove(std::int64_t id);
  platform::FileResult Clear();

  static nlohmann::json EntryJson(const TrashEntry& entry);
  // Throws std::exception for an object that is no entry.
  static TrashEntry EntryFrom(const nlohmann::json& json);

 private:
  platform::FileResult Write(const std::vector<TrashEntry>& entries,
                             const std::vector<std::string>& lines);

  std::filesystem::path file_;
  Log log_;
  std::vector<TrashEntry> entries_;
  std::vector<std::string> lines_;  // each entry's line, so a write does not format them again
  std::int64_t nextId_ = 1;
  // Why the file must not be written: it could not be read, and no copy of it could be kept.
  std::string blocked_;
};

// Seconds since 1970 of a clock reading.
std::int64_t UnixSeconds(std::chrono::system_clock::time_point when);

}  // namespace vn
