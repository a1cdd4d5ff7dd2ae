/*
 * Checks what happens when the notes file changes outside the program: it is replaced, left half
 * written, or gets a conflict copy beside it. A SyncedFolder loads the file into a live xmldata
 * component; a test then writes to the folder, edits ndata and runs frames, so that the component
 * notices and merges. Results are read from memory, from disk and from told. Two tests call
 * NotesSync directly, for the base file and for the names of conflict copies.
 */
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NotesTestSupport.h"
#include "core/Global.h"
#include "core/Register.h"
#include "core/lng.h"
#include "notes/NotesMerge.h"
#include "notes/NotesSync.h"
#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"
#include "notes/Register.h"
#include "notes/xmldata.h"
#include "platform/engine/Engine.h"
#include "platform/files/DataFolder.h"
#include "platform/files/FileWatch.h"

namespace vn::test {
namespace {

// Engines are given a pointer to this registry, so it is a static, filled once on the first call.
platform::BehaviourRegistry& Registry() {
  static platform::BehaviourRegistry registry = [] {
    platform::BehaviourRegistry r;
    RegisterCoreBehaviours(r);
    RegisterNotesBehaviours(r);
    return r;
  }();
  return registry;
}

// All notes go into one category, Work, and get 0 for both numbers, so two sets made here differ
// only in titles, texts and their order.
NotesData Records(std::vector<std::pair<const char*, const char*>> notes) {
  std::vector<Notes> list;
  for (auto [title, text] : notes) list.push_back({0, 0, title, text});
  return NotesData{CategoryList({{0, 1, "Work", NoteList(std::move(list))}})};
}

// The notes file's component on a folder that holds `start`, loaded, as another program (a sync
// tool) would find it.
struct SyncedFolder {
  // The file has to be on disk before btnLoadXML reads it. OutsideChanged is set last, so told
  // holds only what came after the load. The callback captures this, so the struct must stay where
  // it was built.
  explicit SyncedFolder(const NotesData& start) {
    engine.services().Set(std::make_shared<platform::DataFolder>(dir.path()));
    Global::Install(engine, std::make_shared<MemoryPreferenceStore>());
    auto* root = engine.CreateRoot("xmldata");
    engine.AddBehaviour<lng>(*root, "lng");
    xml = &engine.AddBehaviour<xmldata>(*root, "xmldata");
    Put(file(), WriteNotesXml(start));
    xml->prevStart();
    EXPECT_TRUE(xml->btnLoadXML());
    xml->OutsideChanged = [this](const NotesMergeResult& change) { told.push_back(change); };
  }
  std::filesystem::path file() const { return dir / "SaveData.xml"; }
  NotesData OnDisk() {
    xml->WaitForSaves();
    return ReadNotesXml(Bytes(file()));
  }
  // What another computer's save brings: a new file in place of the old one.
  void ReplacedOutside(const NotesData& data) { Put(file(), WriteNotesXml(data)); }
  // Gives the poll n frames to notice a change, then waits, so that a save started in them is on
  // disk when the test looks.
  void Frames(int n = 2) {
    for (int i = 0; i < n; ++i) engine.RunFrame(1.0f);
    xml->WaitForSaves();
  }

  // Declared before the engine and so destroyed after it: the folder outlasts the component that
  // works in it.
  TempDir dir;
  platform::Engine engine{platform::EngineOptions{{}, &Registry()}};
  xmldata* xml = nullptr;
  std::vector<NotesMergeResult> told;
};

TEST(NotesMergeOutside, TheBaseIsWhatWasLoadedAndThenWhatWasSaved) {
  const NotesData start = Records({{"A", "alpha"}});
  SyncedFolder s(start);
  const auto base = s.dir / ".SaveData.base.xml";
  s.xml->WaitForSaves();
  EXPECT_EQ(ReadNotesXml(Bytes(base)), start);
  s.xml->ndata = Records({{"A", "alpha"}, {"B", "beta"}});
  s.xml->SaveXML();
  s.xml->WaitForSaves();
  // Equal to the byte, since a later load keeps a base only when it holds the file's bytes.
  EXPECT_EQ(Bytes(base), Bytes(s.file()));
}

// What a start finds beside the notes file: the base the last run left, or none. A base that
// holds the file's bytes is kept; any other is written again from what was loaded.
TEST(NotesMergeOutside, ALoadKeepsTheBaseOnDiskOnlyWhenItHoldsWhatWasLoaded) {
  const NotesData loaded = Records({{"A", "alpha"}, {"B", "beta"}});
  const NotesData older = Records({{"A", "alpha"}});
  struct Case {
    const char* what;
    std::optional<NotesData> base;  // on disk before the load
    bool replacedAfterRead;         // the file became the same as the base after it was read
    bool kept;
  };
  // In the third row C/beta takes as many bytes as B/beta, so the size alone cannot tell the base
  // is wrong. In the last row file and base agree on disk at load time, but both hold the older
  // records and not what was read.
  const Case cases[] = {
      {"the base holds the file's bytes", loaded, false, true},
      {"a crash left the base of an older save", older, false, false},
      {"a base of the same size with another note", Records({{"A", "alpha"}, {"C", "beta"}}), false,
       false},
      {"no base yet", std::nullopt, false, false},
      {"the file was replaced after the read by one like the base", older, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto file = dir / "SaveData.xml";
    const auto base = NotesSync::BaseFileOf(file);
    Put(file, WriteNotesXml(loaded));
    // Taken before the file may be replaced below, so that it stands for the version that was
    // read.
    const platform::FileStamp read = platform::FileStamp::Of(file);
    if (c.base) Put(base, WriteNotesXml(*c.base));
    // Dereferences base, so a row that sets replacedAfterRead must also give one.
    if (c.replacedAfterRead) Put(file, WriteNotesXml(*c.base));
    const platform::FileStamp before = platform::FileStamp::Of(base);
    NotesSync sync(file, [](const std::string&) {});
    sync.Loaded(loaded, read);
    sync.WaitForBase();
    // The content ends up the same in every row; only the stamp shows whether the base was left
    // alone or written again.
    EXPECT_EQ(platform::FileStamp::Of(base) == before, c.kept);
    EXPECT_EQ(Bytes(base), WriteNotesXml(loaded));
  }
}

TEST(NotesMergeOutside, NothingUnsavedHereReloadsWithoutWriting) {
  SyncedFolder s(Records({{"A", "alpha"}}));
  const NotesData theirs = Records({{"A", "alpha, edited there"}, {"B", "beta"}});
  s.ReplacedOutside(theirs);
  const std::string bytes = Bytes(s.file());
  s.Frames();
  EXPECT_EQ(s.xml->ndata, theirs);
  ASSERT_EQ(s.told.size(), 1u);
  EXPECT_EQ(s.told[0].merged, theirs);
  EXPECT_EQ(Bytes(s.file()), bytes);
  // The next save starts from what was loaded.
  s.xml->ndata = Records({{"A", "alpha, edited there"}, {"B", "beta"}, {"C", "here"}});
  s.xml->SaveXML();
  EXPECT_EQ(s.OnDisk(), s.xml->ndata);
}

// Whether the poll or a save here notices first, both sides' changes end up in the file.
TEST(NotesMergeOutside, ALocalChangeIsMergedNeverSavedOver) {
  // From the base A, B, the text of A changes here and T is added there. Either order must give A
  // edited, B and T, and tell of the change once.
  for (const bool saveFirst : {false, true}) {
    SCOPED_TRACE(saveFirst ? "a save here first" : "the poll first");
    SyncedFolder s(Records({{"A", "alpha"}, {"B", "beta"}}));
    s.ReplacedOutside(Records({{"A", "alpha"}, {"B", "beta"}, {"T", "theirs"}}));
    s.xml->ndata = Records({{"A", "alpha, edited here"}, {"B", "beta"}});
    if (saveFirst) s.xml->SaveXML();
    s.Frames();
    const NotesData both = Records({{"A", "alpha, edited here"}, {"B", "beta"}, {"T", "theirs"}});
    EXPECT_EQ(s.xml->ndata, both);
    EXPECT_EQ(s.OnDisk(), both);
    EXPECT_EQ(s.told.size(), 1u);
  }
}

TEST(NotesMergeOutside, AHalfWrittenFileIsLeftAloneUntilItCanBeRead) {
  SyncedFolder s(Records({{"A", "alpha"}}));
  Put(s.file(), "\xEF\xBB\xBF<?xml version=\"1.0\"?><NotesData><_Cat><Category>");
  const std::string half = Bytes(s.file());
  s.xml->ndata = Records({{"A", "alpha"}, {"H", "here"}});
  // There is nothing readable to merge with, so the save must fail and leave the bytes alone,
  // while H stays in memory.
  s.xml->SaveXML();
  s.Frames(3);
  EXPECT_EQ(Bytes(s.file()), half);
  EXPECT_EQ(s.xml->ndata, Records({{"A", "alpha"}, {"H", "here"}}));
  EXPECT_FALSE(s.xml->SaveFailure().empty());
  EXPECT_TRUE(s.told.empty());

  s.ReplacedOutside(Records({{"A", "alpha"}, {"T", "theirs"}}));
  s.Frames();
  // SaveXML is not called again: H from the failed save reaches the file through the merge, which
  // also clears the failure.
  EXPECT_EQ(s.OnDisk(), Records({{"A", "alpha"}, {"H", "here"}, {"T", "theirs"}}));
  EXPECT_TRUE(s.xml->SaveFailure().empty());
}

TEST(NotesMergeOutside, ConflictCopiesAreMergedAndKeptAsMerged) {
  SyncedFolder s(Records({{"A", "alpha"}, {"B", "beta"}}));
  // An older version from another computer: it lacks B (never deleted: the copy's starting
  // point is not known) and holds its own note and edit.
  const std::string copy = "SaveData.sync-conflict-20260101-120000-ABCDEF7.xml";
  Put(s.dir / copy, WriteNotesXml(Records({{"A", "alpha, edited there"}, {"T", "theirs"}})));
  Put(s.dir / "SaveData (conflicted copy 2026-01-02 101010).xml", "not a notes file");
  s.Frames(3);
  const NotesData merged = s.OnDisk();
  ASSERT_TRUE(merged._Cat && merged._Cat->size() == 1);
  std::set<std::string> texts;
  for (const Notes& note : *merged._Cat->at(0)._Note) texts.insert(note.fulltext.value_or(""));
  // With no base to say which text of A is newer, both stay; with beta and theirs that makes four.
  // A set is compared, so order does not count.
  EXPECT_EQ(texts, (std::set<std::string>{"alpha", "beta", "alpha, edited there", "theirs"}));
  const auto names = s.dir.Names();
  EXPECT_EQ(names.count(copy), 0u);
  // The added suffix takes the copy out of the names ConflictCopiesOf finds, so it is not merged
  // again.
  EXPECT_EQ(names.count(copy + ".merged"), 1u);
  // One that cannot be read stays as it is.
  EXPECT_EQ(Bytes(s.dir / "SaveData (conflicted copy 2026-01-02 101010).xml"), "not a notes file");
}

TEST(NotesMergeOutside, ConflictCopyNamesOfTheSyncTools) {
  TempDir dir;
  const std::vector<std::string> copies = {
      "SaveData (Ann's conflicted copy 2026-01-02).xml",
      "SaveData (conflicted copy 2026-01-02 101010).xml",
      "SaveData.sync-conflict-20260101-120000-ABCDEF7.xml",
  };
  for (const auto& name : copies) Put(dir / name, "x");
  for (const char* other :
       {"SaveData.xml", "SaveData.sync-conflict-20260101-120000-ABCDEF7.xml.merged",
        "Other.sync-conflict-20260101-120000-ABCDEF7.xml", "SaveData (copy).xml",
        ".SaveData.base.xml", "SaveData conflicted copy.xml"})
    Put(dir / other, "x");
  std::vector<std::string> found;
  for (const auto& path : NotesSync::ConflictCopiesOf(dir / "SaveData.xml"))
    found.push_back(path.filename().string());
  // Vectors are compared, so the order counts too: copies is listed in byte order, where a space
  // comes before a dot.
  EXPECT_EQ(found, copies);
}

}  // namespace
}  // namespace vn::test
