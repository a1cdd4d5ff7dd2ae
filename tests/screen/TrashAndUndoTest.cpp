/*
 * Follows deleted categories and notes into the trash and back: through the undo bar, the trash
 * window and a restart of the app. ScreenRun serves tests that need a single run, while Launch
 * starts the app on a folder owned by the test, so a second start reads what the first one wrote.
 * The tests compare the notes file, Trash.jsonl and the screen, which must agree after a delete,
 * an undo, a restore or a purge. The last test checks the wording in the translated languages.
 */
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/Lang.h"
#include "notes/Trash.h"
#include "screen/ScreenTestSupport.h"
#include "screen/TrashLabels.h"

namespace vn::test {
namespace {

constexpr const char* kBar = "Main/Canvas/UndoBar";
constexpr const char* kBarText = "Main/Canvas/UndoBar/txt_undo";
constexpr const char* kTrashPar = "Main/Canvas/Msg/wndTrash/Panel/TrashView/TrashPar";

// Categories "A", "B", "C" with 3, 2 and 1 notes.
NotesData Seed() {
  return Records({3, 2, 1});
}

// The trash file holds one JSON entry per line, so the number of lines is the number of entries.
std::vector<std::string> TrashLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(Bytes(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One launch of the notes screen on a data folder that outlives it, for runs across restarts.
class Launch {
 public:
  explicit Launch(const TempDir& dir) : app_(AppOptions{dir.path(), {}, {"FIRST_RUN=1"}}) {
    app_.Start("31-05-18");
    runner_ = app_.MakeRunner(out_);
  }
  // Clears the output first, so the returned text belongs to this script alone; Dump() depends on
  // that to parse it as a single JSON value. A script that fails marks the test as failed with the
  // runner's error text, but the test goes on.
  std::string Run(const std::string& script) {
    out_.str("");
    std::istringstream in(script);
    std::ostringstream err;
    EXPECT_EQ(runner_->Run(in, err), 0) << err.str();
    return out_.str();
  }
  nlohmann::json Dump(const std::string& target) {
    return nlohmann::json::parse(Run("dump " + target));
  }
  // Waits for pending saves before taking the log, so the files can be read right after this call.
  std::vector<std::string> Log() {
    app_.WaitForSaves();
    return app_.engine().log().TakeNew();
  }
  UI& ui() { return *app_.engine().FindObjectOfType<UI>(); }

 private:
  // Members are destroyed in reverse order, so the runner goes before the stream it writes to and
  // the app that made it.
  App app_;
  std::ostringstream out_;
  std::unique_ptr<ScriptRunner> runner_;
};

bool Active(const nlohmann::json& object) {
  return object["active"].get<bool>();
}

TEST(UndoBar, UndoingADeleteLeavesTheNotesFileAsItWasBefore) {
  struct Case {
    const char* what;
    std::string script;  // the delete
    std::string message;
    std::string rows;  // the list it drew again
  };
  // A case names the list its script leaves on screen in `rows`: deleting an open note leads back
  // to the note list, so that case reads kNotePar as well.
  const std::vector<Case> cases = {
      {"a category", "tap 0001Delete\n", "Category \"B\" deleted", kCatPar},
      {"the first category", "tap 0000Delete\n", "Category \"A\" deleted", kCatPar},
      {"a note of the list", "tap 0000Category\ntap 0001Delete\n", "Note deleted", kNotePar},
      {"the open note",
       "tap 0000Category\ntap 0002Category\ntap Main/Canvas/Note/NoteList/Note1/0000Delete\n",
       "Note deleted", kNotePar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenRun s(Seed());
    const std::string before = s.FileBytes();
    s.Run(c.script);
    const std::vector<std::string> labels = s.Labels(c.rows);
    // The delete has to reach the file, otherwise the comparison after the undo would pass without
    // proving anything.
    EXPECT_NE(s.FileBytes(), before);
    EXPECT_EQ(TrashLines(s.file().parent_path() / "Trash.jsonl").size(), 1u);
    EXPECT_EQ(s.Dump(kBarText)["text"]["text"], c.message);

    s.Run("tap btnUndo\n");
    EXPECT_EQ(s.FileBytes(), before);
    EXPECT_TRUE(TrashLines(s.file().parent_path() / "Trash.jsonl").empty());
    EXPECT_FALSE(Active(s.Dump(kBar)));
    const std::vector<std::string> restored = s.Labels(c.rows);
    // `labels` was read after the delete, so the undo must add exactly one row: three categories
    // become two, then three again.
    EXPECT_EQ(restored.size(), labels.size() + 1);
    const NotesData saved = s.Saved();
    if (c.rows == kCatPar) {
      EXPECT_EQ(restored, Names(saved));
    }
  }
}

TEST(UndoBar, GoesAfterEightSecondsOrABackPressAndANewerDeleteReplacesIt) {
  ScreenRun s(Seed());
  // The two waits bracket the limit: the bar is still there at 7.9 s and gone at 8.1 s.
  s.Run("tap 0000Category\ntap 0000Delete\nwait 7.9\n");
  EXPECT_TRUE(Active(s.Dump(kBar)));
  s.Run("wait 0.2\n");
  EXPECT_FALSE(Active(s.Dump(kBar)));

  // Two deletes: the bar undoes the newer one only.
  s.Run("tap 0000Delete\nwait 3\ntap 0000Delete\nwait 6\n");
  // A0 is already gone, so these two deletes took A1 and then A2. Nine seconds have passed since
  // the first and six since the second, so a visible bar means the eight seconds started again
  // with the newer delete.
  EXPECT_TRUE(Active(s.Dump(kBar)));
  s.Run("tap btnUndo\n");
  EXPECT_EQ(Titles(s.Saved(), 0), (std::vector<std::string>{"A2"}));
  EXPECT_EQ(s.Labels(kNotePar), (std::vector<std::string>{"A2"}));
  // A0 and A1 remain in the trash; the undo took out the entry of A2 alone.
  EXPECT_EQ(TrashLines(s.file().parent_path() / "Trash.jsonl").size(), 2u);

  // A single Back both removes the bar and leaves the category.
  s.Run("tap 0000Delete\nkey escape\n");
  EXPECT_FALSE(Active(s.Dump(kBar)));
  EXPECT_EQ(s.ui().state, State::categories);
}

TEST(UndoBar, ADeleteTheTrashCannotKeepDoesNotHappenAndSaysSo) {
  ScreenRun s(Seed());
  const std::string before = s.FileBytes();
  // A folder where the trash file should be: it can neither be read nor replaced.
  std::filesystem::create_directory(s.file().parent_path() / "Trash.jsonl");
  // Tries a category and then a note. The refused first delete leaves "A" in row 0, and its three
  // notes are expected below.
  s.Run("tap 0001Delete\ntap 0000Category\ntap 0000Delete\n");
  // A note or category may leave the notes only once the trash has it. When the trash cannot be
  // written, nothing is saved and the rows stay.
  EXPECT_EQ(s.Saves(), 0);
  EXPECT_EQ(s.FileBytes(), before);
  EXPECT_EQ(s.Labels(kNotePar), (std::vector<std::string>{"A0", "A1", "A2"}));
  const nlohmann::json bar = s.Dump(kBar);
  EXPECT_TRUE(Active(bar));
  EXPECT_EQ(bar["children"][0]["text"]["text"], "Not deleted: the trash could not be saved");
  // The bar shows the message without its second child, the button, as there is nothing to undo.
  EXPECT_FALSE(Active(bar["children"][1]));
}

TEST(UndoBar, AnUndoTheNotesFileCannotTakeLeavesTheEntryInTheTrash) {
  TempDir dir;
  Put(dir / "SaveData.xml", "<NotesData><_Cat>");  // unreadable: the run never saves over it
  Launch s(dir);
  s.Run(std::string("tap btn_add_cat\ntype ") + kCreateField +
        " \"Kept\"\ntap Main/Canvas/wndCreateCat/EditPan/btnSave\ntap 0000Delete\n");
  ASSERT_EQ(TrashLines(dir / "Trash.jsonl").size(), 1u);
  s.Run("tap btnUndo\n");
  // The category is back in memory, but the notes file cannot be written. Its trash entry is then
  // the one copy on disk, so removing it would lose the category at the next start.
  EXPECT_EQ(s.ui().ndata._Cat->size(), 1u);
  EXPECT_EQ(TrashLines(dir / "Trash.jsonl").size(), 1u);
  EXPECT_EQ(Bytes(dir / "SaveData.xml"), "<NotesData><_Cat>");
}

TEST(TrashWindow, ACategoryDeletedBeforeARestartComesBackWithItsNotesInOrder) {
  TempDir dir;
  const std::string seed = WriteNotesXml(Seed());
  Put(dir / "SaveData.xml", seed);
  { Launch(dir).Run("tap 0001Delete\n"); }

  // The first launch was a temporary and is destroyed by now, so this one knows of the deletion
  // from the files alone.
  Launch again(dir);
  again.Run("tap btnSettings\ntap btnTrash\n");
  const nlohmann::json row = again.Dump(std::string(kTrashPar) + "/Trash1/0000Trash");
  EXPECT_EQ(row["children"][0]["text"]["text"], "B");
  EXPECT_EQ(row["children"][1]["text"]["text"], "Category · 0 min");
  again.Run("tap 0000Restore\n");
  EXPECT_EQ(again.ui().state, State::settings);
  // Restoring the last entry hides the row and brings up the hint for an empty trash.
  EXPECT_FALSE(Active(again.Dump(std::string(kTrashPar) + "/Trash1")));
  EXPECT_TRUE(Active(again.Dump("Main/Canvas/Msg/wndTrash/Panel/TrashHint")));
  // "B" answers at index 1 again, its old place between "A" and "C".
  again.Run("tap btnCloseTrash\ntap btnCloseSettings\ntap 0001Category\n");
  EXPECT_EQ(again.Dump("btnSubtxt")["text"]["text"], "B");
  // Called for its wait: the restored notes must be on disk before the bytes are compared.
  // Equality with the seed covers the notes of "B" and their order too.
  again.Log();
  EXPECT_EQ(Bytes(dir / "SaveData.xml"), seed);
  EXPECT_TRUE(TrashLines(dir / "Trash.jsonl").empty());
}

TEST(TrashWindow, ListsNewestFirstPurgesOneAndEmptiesOnlyAfterAsking) {
  TempDir dir;
  Put(dir / "SaveData.xml", WriteNotesXml(Seed()));
  Launch s(dir);
  s.Run("tap 0000Category\ntap 0000Delete\ntap btnMain\ntap 0002Delete\n");
  s.Run("tap btnSettings\ntap btnTrash\n");
  // Builds the path of a trash row, whose outer object is unnumbered for the first row: "Trash1"
  // leads to Trash1/0000Trash and "0001Trash1" to 0001Trash1/0001Trash. `child` 0 is the name, 1
  // the line with origin and age.
  auto label = [&](const std::string& row, int child) {
    return s.Dump(std::string(kTrashPar) + "/" + row + "/" +
                  (row == "Trash1" ? "0000" : row.substr(0, 4)) +
                  "Trash")["children"][child]["text"]["text"];
  };
  // Note A0 was deleted before category "C", so "C" is the newer entry and comes first.
  EXPECT_EQ(label("Trash1", 0), "C");
  EXPECT_EQ(label("0001Trash1", 0), "A0");
  EXPECT_EQ(label("0001Trash1", 1), "A · 0 min");

  s.Run("tap 0001Purge\n");
  ASSERT_EQ(TrashLines(dir / "Trash.jsonl").size(), 1u);
  // Row 1 was A0, so the entry that survives the purge must be the one for "C".
  EXPECT_NE(TrashLines(dir / "Trash.jsonl")[0].find("\"name\":\"C\""), std::string::npos);

  s.Run("tap btnEmptyTrash\n");
  const nlohmann::json ask = s.Dump("Main/Canvas/Msg/wndTrash/wndEmptyAsk");
  EXPECT_TRUE(Active(ask));
  EXPECT_EQ(ask["children"][0]["children"][0]["text"]["text"],
            "Delete everything in the trash for good?");
  // Answering no must leave the entry in the file; the second round answers yes and empties it.
  s.Run("tap btnEmptyNo\n");
  EXPECT_EQ(TrashLines(dir / "Trash.jsonl").size(), 1u);
  s.Run("tap btnEmptyTrash\ntap btnEmptyYes\n");
  EXPECT_TRUE(TrashLines(dir / "Trash.jsonl").empty());
  EXPECT_TRUE(Active(s.Dump("Main/Canvas/Msg/wndTrash/Panel/TrashHint")));

  // Back closes the trash window first, then the settings window.
  s.Run("key escape\n");
  EXPECT_FALSE(Active(s.Dump("Main/Canvas/Msg/wndTrash")));
  EXPECT_EQ(s.ui().state, State::settings);
  s.Run("wait 0.4\nkey escape\n");
  EXPECT_EQ(s.ui().state, State::categories);
}

TEST(Trash, EntriesOlderThanThirtyDaysAreGoneAtTheNextStart) {
  TempDir dir;
  Put(dir / "SaveData.xml", WriteNotesXml(Seed()));
  {
    // 31 days are 31 * 86400 = 2678400 seconds. The clock goes back for the deletion of "C" and
    // forward again before that of "B", so just the first entry is past the limit.
    Launch first(dir);
    // Deleted 31 days ago by the device's clock, and one just now.
    first.Run("clock -2678400\ntap 0002Delete\nclock 2678400\ntap 0001Delete\n");
  }
  // Both entries are still there when the first launch ends; the old one goes at the next start.
  EXPECT_EQ(TrashLines(dir / "Trash.jsonl").size(), 2u);
  Launch again(dir);
  const auto log = again.Log();
  EXPECT_NE(
      std::find(log.begin(), log.end(), "trash: removed 1 entries deleted more than 30 days ago"),
      log.end());
  const auto lines = TrashLines(dir / "Trash.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"name\":\"B\""), std::string::npos);
}

TEST(TrashLabels, EveryTranslatedLanguageHasItsOwnTexts) {
  Lang table;
  FillLanguageTable(table);
  // A language counts as translated if its text at (1, 0) is present and differs from that of
  // language 2, which is English. Language 2 is added by hand, since it could never differ from
  // itself.
  std::set<int> translated;
  // Languages without a translation of their own show the English texts.
  for (int language = 1; language <= 43; ++language)
    if (language == 2 ||
        (!table.w(language, 1, 0).empty() && table.w(language, 1, 0) != table.w(2, 1, 0)))
      translated.insert(language);
  ASSERT_EQ(translated.size(), 18u);
  // Texts that must differ from the English ones in the other translated languages, so a forgotten
  // translation that falls back to English is caught.
  const TrashText own[] = {TrashText::NoteDeleted,   TrashText::Undo,
                           TrashText::Trash,         TrashText::EmptyTrash,
                           TrashText::EmptyTrashAsk, TrashText::TrashIsEmpty,
                           TrashText::NotDeleted};
  for (int language : translated) {
    SCOPED_TRACE(language);
    for (TrashText text : own) {
      EXPECT_FALSE(TrashLabel(language, text).empty());
      if (language != 2) {
        EXPECT_NE(TrashLabel(language, text), TrashLabel(2, text));
      }
    }
    const std::string named = CategoryDeletedText(language, "Shopping");
    // The name must replace the %s of the pattern, in whatever place the language puts it.
    EXPECT_NE(named.find("Shopping"), std::string::npos) << named;
    EXPECT_EQ(named.find("%s"), std::string::npos) << named;
    // 3 * 24 * 3600 + 5 is three days and five seconds, so the digit 3 must appear whatever the
    // unit is called.
    EXPECT_NE(AgeText(language, 3 * 24 * 3600 + 5).find('3'), std::string::npos);
  }
  // The rest show the English texts.
  EXPECT_EQ(TrashLabel(6, TrashText::Undo), "Undo");
  EXPECT_EQ(CategoryDeletedText(2, "Shopping"), "Category \"Shopping\" deleted");

  ScreenRun german(Seed(), {"LANGUAGE=3"});
  german.Run("tap 0001Delete\n");
  EXPECT_EQ(german.Dump(kBarText)["text"]["text"], "Kategorie „B“ gelöscht");
  EXPECT_EQ(german.Dump("Main/Canvas/UndoBar/btnUndo/btnUndo_txt")["text"]["text"], "Rückgängig");
}

}  // namespace
}  // namespace vn::test
