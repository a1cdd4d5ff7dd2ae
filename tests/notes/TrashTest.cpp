/*
 * Takes deleted categories and notes through the trash: kept in a file of one JSON entry per line,
 * loaded again by a second Trash on the same path, put back into records, and dropped by age or
 * number. `Store` pairs a Trash with a list of its log lines, so tests can check both what it
 * holds and what it reported. Where age matters, times are fixed values instead of the clock. The
 * last tests run the command on a folder holding Trash.jsonl and SaveData.xml and check its
 * status, its output and the files left behind.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/NotesTrashCommand.h"
#include "notes/NotesTestSupport.h"
#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"
#include "notes/Trash.h"
#include "screen/ScreenTestSupport.h"

namespace vn::test {
namespace {

constexpr std::int64_t kDay = 24 * 3600;
constexpr std::int64_t kNow = 1'750'000'000;

// The callback captures `this`, so a Store has to stay where it was built. `log` is declared
// before `trash` so that it is constructed first and destroyed last, and exists whenever the
// callback can run.
struct Store {
  explicit Store(const TempDir& dir)
      : trash(dir / "Trash.jsonl", [this](const std::string& line) { log.push_back(line); }) {}
  std::vector<std::string> log;
  Trash trash;
};

TrashEntry Deleted(TrashEntry entry, std::int64_t when) {
  entry.deleted = when;
  return entry;
}

// What a reload of the file gives back: every shape of record, a text that is not UTF-8.
TEST(Trash, EntriesReadBackExactlyAfterAReload) {
  TempDir dir;
  const NotesData mixed = MixedRecords();
  Category odd = (*mixed._Cat)[0];
  // `\xE9` is a Latin-1 letter and not valid UTF-8 here, and `\xE2\x82` is a three-byte character
  // missing its last byte. JSON text is UTF-8, so such bytes need care to come back unchanged.
  odd.name = std::string("Latin-1 \xE9t\xE9 and a cut \xE2\x82");
  const std::vector<TrashEntry> kept = {
      Deleted(TrashEntry::OfCategory((*mixed._Cat)[0], 0), kNow),
      Deleted(TrashEntry::OfCategory((*mixed._Cat)[1], 1), kNow + 1),
      Deleted(TrashEntry::OfCategory((*mixed._Cat)[2], 2), kNow + 2),
      Deleted(TrashEntry::OfCategory(odd, 5), kNow + 3),
      Deleted(TrashEntry::OfNote((*mixed._Cat)[0], 0, (*mixed._Cat)[0]._Note->at(1), 1), kNow + 4),
      Deleted(TrashEntry::OfNote((*mixed._Cat)[1], 1, (*mixed._Cat)[0]._Note->at(2), 7), kNow + 5),
  };
  {
    Store store(dir);
    for (const auto& entry : kept) ASSERT_TRUE(store.trash.Keep(entry).ok);
  }
  Store reloaded(dir);
  reloaded.trash.Load();
  EXPECT_TRUE(reloaded.log.empty());
  const auto& read = reloaded.trash.entries();
  ASSERT_EQ(read.size(), kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].id, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(read[i].deleted, kept[i].deleted);
    EXPECT_EQ(read[i].kind, kept[i].kind);
    EXPECT_EQ(read[i].index, kept[i].index);
    EXPECT_EQ(read[i].categoryIndex, kept[i].categoryIndex);
    EXPECT_EQ(read[i].category, kept[i].category);
    EXPECT_EQ(read[i].note, kept[i].note);
  }
}

TEST(RestoreEntry, PutsEachKindBackWhereItWas) {
  // Categories "A", "B", "C" with 3, 2 and 1 notes.
  const NotesData records = Records({3, 2, 1});
  const auto& cats = *records._Cat;
  // Not among the records, so restoring a note of it has to create it. The colour 4 is what the
  // check at the end looks for.
  const Category gone = {0, 4, "Gone", nullptr};
  struct Case {
    const char* what;
    TrashEntry entry;
    int removed;  // the category the records no longer hold, or -1
    std::vector<std::string> names;
    int category, note;
    std::vector<std::string> titles;  // of the category the entry went into
  };
  // A note follows its category's name where the stored index points elsewhere: C9 carries index 0
  // but lands in C at 2. Positions past the end are pulled in: with B removed, index 9 in A, C
  // becomes 2, and note 3 in a new category becomes 0.
  const std::vector<Case> cases = {
      {"a category at its place",
       TrashEntry::OfCategory(cats[1], 1),
       1,
       {"A", "B", "C"},
       1,
       -1,
       {"B0", "B1"}},
      {"a category beyond the end goes last",
       TrashEntry::OfCategory(cats[1], 9),
       1,
       {"A", "C", "B"},
       2,
       -1,
       {"B0", "B1"}},
      {"a note at its place",
       TrashEntry::OfNote(cats[0], 0, Note("A9", "x"), 1),
       -1,
       {"A", "B", "C"},
       0,
       1,
       {"A0", "A9", "A1", "A2"}},
      {"a note whose category moved finds it by name",
       TrashEntry::OfNote(cats[2], 0, Note("C9", "x"), 0),
       -1,
       {"A", "B", "C"},
       2,
       0,
       {"C9", "C0"}},
      {"a note whose category is gone makes it anew",
       TrashEntry::OfNote(gone, 1, Note("G", "x"), 3),
       -1,
       {"A", "Gone", "B", "C"},
       1,
       0,
       {"G"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NotesData data{CategoryList(cats)};
    if (c.removed >= 0) data._Cat->erase(data._Cat->begin() + c.removed);
    // Shares its arrays with `data`. A RestoreEntry that changed them in place would show in the
    // bytes written from here afterwards.
    const NotesData snapshot = data;
    const std::string before = WriteNotesXml(snapshot);
    const RestoredPlace place = RestoreEntry(data, c.entry);
    EXPECT_EQ(Names(data), c.names);
    EXPECT_EQ(place.category, c.category);
    EXPECT_EQ(place.note, c.note);
    EXPECT_EQ(Titles(data, static_cast<size_t>(place.category)), c.titles);
    // A save may still be reading the arrays the records held.
    EXPECT_EQ(WriteNotesXml(snapshot), before);
  }
  NotesData data = records;
  RestoreEntry(data, TrashEntry::OfNote(gone, 1, Note("G", "x"), 0));
  EXPECT_EQ((*data._Cat)[1].color, 4);
}

TEST(Trash, LeavesOutEntriesOlderThanThirtyDaysAndSaysSo) {
  TempDir dir;
  Store store(dir);
  // The two entries sit on either side of the line: one is 30 days and one second old at kNow and
  // goes, the other is a minute short of 30 days and stays.
  ASSERT_TRUE(
      store.trash
          .Keep(Deleted(TrashEntry::OfCategory({0, 0, "old", nullptr}, 0), kNow - 30 * kDay - 1))
          .ok);
  ASSERT_TRUE(store.trash
                  .Keep(Deleted(TrashEntry::OfCategory({0, 0, "recent", nullptr}, 0),
                                kNow - 30 * kDay + 60))
                  .ok);
  ASSERT_TRUE(store.trash.Purge(kNow).ok);
  ASSERT_EQ(store.trash.entries().size(), 1u);
  EXPECT_EQ(store.trash.entries()[0].category.name, "recent");
  EXPECT_EQ(store.log,
            std::vector<std::string>{"trash: removed 1 entries deleted more than 30 days ago"});
  // A fresh load shows that the purge reached the file, not just the list in memory.
  Store reloaded(dir);
  reloaded.trash.Load();
  EXPECT_EQ(reloaded.trash.entries().size(), 1u);
}

TEST(Trash, KeepsAtMostTenThousandEntriesDroppingTheOldest) {
  TempDir dir;
  std::string lines;
  for (int i = 1; i <= Trash::kMaxEntries; ++i) {
    TrashEntry entry = TrashEntry::OfCategory({0, 0, "c" + std::to_string(i), nullptr}, 0);
    entry.id = i;
    entry.deleted = kNow + i;
    lines += Trash::EntryJson(entry).dump() + "\n";
  }
  Put(dir / "Trash.jsonl", lines);
  Store store(dir);
  store.trash.Load();
  std::int64_t id = 0;
  // The new entry has an earlier deletion time than the others, kNow against kNow + 1 and up, yet
  // `c1` is the one dropped: the oldest is the first in the list.
  ASSERT_TRUE(
      store.trash.Keep(Deleted(TrashEntry::OfCategory({0, 0, "new", nullptr}, 0), kNow), &id).ok);
  EXPECT_EQ(id, Trash::kMaxEntries + 1);
  ASSERT_EQ(store.trash.entries().size(), static_cast<size_t>(Trash::kMaxEntries));
  EXPECT_EQ(store.trash.entries().front().category.name, "c2");
  EXPECT_EQ(store.trash.entries().back().category.name, "new");
  EXPECT_EQ(store.log, std::vector<std::string>{
                           "trash: removed the 1 oldest entries; it keeps at most 10000"});
}

TEST(Trash, ADamagedLineCostsOnlyItsEntryAndTheFileIsKeptAside) {
  TempDir dir;
  TrashEntry entry = TrashEntry::OfCategory({0, 1, "kept", nullptr}, 0);
  entry.id = 4;
  // The first line breaks off inside a string, the second is whole and the third is not JSON. Id 4
  // survives, which makes 5 the next one.
  Put(dir / "Trash.jsonl",
      "{\"id\": 3, \"kind\": \"cat\n" + Trash::EntryJson(entry).dump() + "\n\x01\x02 not json\n");
  Store store(dir);
  store.trash.Load();
  ASSERT_EQ(store.trash.entries().size(), 1u);
  EXPECT_EQ(store.trash.entries()[0].category.name, "kept");
  ASSERT_EQ(store.log.size(), 1u);
  EXPECT_NE(store.log[0].find("2 damaged entries left out; kept a copy as Trash.jsonl.unreadable-"),
            std::string::npos)
      << store.log[0];
  EXPECT_EQ(dir.Names().size(), 2u);
  // New ids never repeat one the file held.
  std::int64_t id = 0;
  ASSERT_TRUE(store.trash.Keep(TrashEntry::OfCategory({}, 0), &id).ok);
  EXPECT_EQ(id, 5);
}

TEST(Trash, AWriteThatFailsLeavesTheTrashAsItWas) {
  TempDir dir;
  std::vector<std::string> log;
  // The folder `gone` is never created, so the write has nowhere to go. Load on the missing file
  // logs nothing, as the single log line below is the one from Keep.
  Trash trash(dir / "gone" / "Trash.jsonl",
              [&log](const std::string& line) { log.push_back(line); });
  trash.Load();
  EXPECT_FALSE(trash.Keep(TrashEntry::OfCategory({0, 0, "x", nullptr}, 0)).ok);
  EXPECT_TRUE(trash.entries().empty());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("can't save Trash.jsonl: ", 0), 0u) << log[0];
}

struct CommandRun {
  int status;
  std::string out, err;
};

// Without `restore` the command lists the trash; with an id it puts that entry back.
CommandRun TrashCommand(const TempDir& dir, std::optional<std::int64_t> restore = std::nullopt) {
  std::ostringstream out, err;
  const int status = RunNotesTrash(dir.path(), restore, out, err);
  return {status, out.str(), err.str()};
}

TEST(NotesTrash, PrintsNewestFirstAndRestoresOneIntoTheNotesFile) {
  TempDir dir;
  const NotesData records = Records({2, 1});
  {
    Store store(dir);
    ASSERT_TRUE(store.trash.Keep(Deleted(TrashEntry::OfCategory((*records._Cat)[1], 1), kNow)).ok);
    ASSERT_TRUE(store.trash
                    .Keep(Deleted(TrashEntry::OfNote((*records._Cat)[0], 0,
                                                     (*records._Cat)[0]._Note->at(0), 0),
                                  kNow + 5))
                    .ok);
  }
  // The records as they stand after both deletions: B gone, and A without A0. New arrays are
  // assigned, so `records` keeps the full set for the comparison at the end.
  NotesData left = records;
  left._Cat = CategoryList({(*records._Cat)[0]});
  (*left._Cat)[0]._Note = NoteList({(*records._Cat)[0]._Note->at(1)});
  Put(dir / "SaveData.xml", WriteNotesXml(left));

  CommandRun listed = TrashCommand(dir);
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::istringstream lines(listed.out);
  std::vector<nlohmann::json> printed;
  for (std::string line; std::getline(lines, line);) printed.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed[0]["id"], 2);
  EXPECT_EQ(printed[0]["kind"], "note");
  EXPECT_EQ(printed[0]["note"]["shorttext"], "A0");
  EXPECT_EQ(printed[1]["kind"], "category");
  EXPECT_EQ(printed[1]["category"]["name"], "B");

  // Undone in reverse: A0 returns to place 0 of A, then B to place 1, which gives the original
  // order and so the original bytes.
  for (std::int64_t id : {2, 1}) {
    CommandRun restored = TrashCommand(dir, id);
    ASSERT_EQ(restored.status, 0) << restored.err;
  }
  EXPECT_EQ(Bytes(dir / "SaveData.xml"), WriteNotesXml(records));
  EXPECT_EQ(TrashCommand(dir).out, "");
}

TEST(NotesTrash, RefusesAnUnknownEntryAndANotesFileItCannotRead) {
  TempDir dir;
  {
    Store store(dir);
    ASSERT_TRUE(store.trash.Keep(TrashEntry::OfCategory({0, 0, "x", nullptr}, 0)).ok);
  }
  CommandRun unknown = TrashCommand(dir, 9);
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "notes trash: the trash holds no entry 9\n");

  // The root is never closed, so reading fails. The command must then leave the notes file and the
  // trash alone: the bytes stay the same and the entry is still listed.
  Put(dir / "SaveData.xml", "<NotesData><_Cat>");
  CommandRun damaged = TrashCommand(dir, 1);
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.err.find("is not a notes file"), std::string::npos) << damaged.err;
  EXPECT_EQ(Bytes(dir / "SaveData.xml"), "<NotesData><_Cat>");
  EXPECT_NE(TrashCommand(dir).out, "");
}

}  // namespace
}  // namespace vn::test
