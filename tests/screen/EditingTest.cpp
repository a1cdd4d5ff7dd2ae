/*
 * Drives the notes screen through scripted taps and typing, then checks what it shows against what
 * it has saved. A ScreenRun loads a set of records, runs script lines such as "tap 0001Edit", and
 * gives access to labels, rows, the saved file and the number of saves. Row controls carry the
 * index of their entry in their name, and the same name means a category or a note depending on
 * which list is open. Many tests therefore open a list first, and those that delete check that the
 * rows left behind are renumbered.
 */
#include <gtest/gtest.h>

#include "ScreenTestSupport.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"

namespace vn::test {
namespace {

using Strings = std::vector<std::string>;

// Both windows have a btnSave and a btnCancel, so these are addressed by full path; a bare name
// would not tell them apart.
constexpr const char* kEditSave = "Main/Canvas/wndEdit/EditPan/btnSave";
constexpr const char* kEditCancel = "Main/Canvas/wndEdit/EditPan/btnCancel";
constexpr const char* kCreateSave = "Main/Canvas/wndCreateCat/EditPan/btnSave";
constexpr const char* kPanelTitle = "Main/Canvas/Note/NoteList/Note1/0000Category/Text";

// Builds one script line. The JSON quoting keeps spaces, quotes and line breaks inside a single
// argument: the text a"b becomes "a\"b", and an empty text becomes "".
std::string Type(const std::string& field, const std::string& text) {
  return "type " + field + " " + nlohmann::json(text).dump() + "\n";
}

// The path must lead to an object that has an InputField, since neither lookup is checked for
// null.
std::string FieldText(ScreenRun& s, const std::string& path) {
  return s.At(path)->GetComponent<platform::InputField>()->text();
}

TEST(btnEditName, RenamesACategoryOrANoteAndSavesIt) {
  struct Case {
    const char* what;
    std::string open;  // taps before the edit button
    std::string edit;  // the edit button
    std::string was;   // what the field shows
    // Picks the renamed entry out of the saved records: category 1, or note 1 of category 0. Both
    // cases tap 0001Edit, and the open list decides which of them it reaches.
    std::function<std::string(const NotesData&)> stored;
    std::string list;  // list whose second label shows the new name after saving
  } cases[] = {
      {"category", "", "0001Edit", "For notes",
       [](const NotesData& d) { return std::string(*d._Cat->at(1).name); }, kCatPar},
      {"note in the list", "tap 0000Category\n", "0001Edit", "Autumn Crossing by Tollan Reed",
       [](const NotesData& d) { return std::string(*d._Cat->at(0)._Note->at(1).shorttext); },
       kNotePar},
  };
  for (const auto& c : cases) {
    ScreenRun s;
    s.Run(c.open + "tap " + c.edit + "\n");
    EXPECT_TRUE(s.At("Main/Canvas/wndEdit")->activeSelf()) << c.what;
    EXPECT_EQ(FieldText(s, kEditField), c.was) << c.what;
    EXPECT_EQ(ScreenRun::Label(*s.engine().Find("ttl_wnd_edit")), "Edit");
    EXPECT_EQ(ScreenRun::Label(*s.engine().Find("btnCancel_txt2")), "Cancel");
    EXPECT_EQ(ScreenRun::Label(*s.engine().Find("btnSave_txt1")), "Save");
    EXPECT_EQ(s.Saves(), 0);

    // The ampersand and angle brackets are special in XML, so the name comes back unchanged only
    // if saving escapes them and loading restores them.
    s.Run(Type(kEditField, "Renamed & <kept>") + "tap " + kEditSave + "\n");
    EXPECT_FALSE(s.At("Main/Canvas/wndEdit")->activeSelf());
    EXPECT_EQ(s.Labels(c.list)[1], "Renamed & <kept>") << c.what;
    EXPECT_EQ(c.stored(s.Saved()), "Renamed & <kept>") << c.what;
    EXPECT_EQ(s.Saves(), 1);
  }
}

TEST(btnEditName, RenamingTheOpenNoteChangesItsTitleAtOnceAndTheListWhenRedrawn) {
  ScreenRun s;
  s.Run("tap 0000Category\ntap 0001Category\n");
  // The open note's panel has its own controls, numbered 0000 whatever the note's index, here 1.
  // The full path keeps the tap off a list row's 0000Edit.
  s.Run("tap Main/Canvas/Note/NoteList/Note1/0000Edit\n");
  EXPECT_EQ(FieldText(s, kEditField), "Autumn Crossing by Tollan Reed");
  // An empty name is accepted and replaces the old one.
  s.Run(Type(kEditField, "") + "tap " + kEditSave + "\n");
  EXPECT_EQ(ScreenRun::Label(*s.At(kPanelTitle)), "");
  EXPECT_EQ(s.Saved()._Cat->at(0)._Note->at(1).shorttext, "");
  EXPECT_EQ(s.Labels(kNotePar)[1], "Autumn Crossing by Tollan Reed");  // hidden, not redrawn
  s.Run("tap 0000\n");
  EXPECT_EQ(s.Labels(kNotePar), (Strings{"Morning Window", ""}));
}

TEST(btnCloseWndEdit, CancellingChangesAndSavesNothing) {
  ScreenRun s;
  // The file is compared byte for byte, so a rewrite with altered contents would be noticed even
  // if the labels looked right.
  const std::string before = s.FileBytes();
  s.Run("tap 0000Edit\n" + Type(kEditField, "Other") + "tap " + kEditCancel + "\n");
  EXPECT_FALSE(s.At("Main/Canvas/wndEdit")->activeSelf());
  EXPECT_EQ(s.Labels(kCatPar)[0], "Favorite poems");
  EXPECT_EQ(s.FileBytes(), before);
  EXPECT_EQ(s.Saves(), 0);
}

TEST(btnChangeColor, FiveTapsComeBackAndOutOfRangeColoursRestartAtZero) {
  NotesData data = Records({0, 0, 0, 0, 0, 0});
  // Colours 0 to 4 are valid; 7 stands for a value out of range that a file may hold.
  const int loaded[] = {0, 1, 2, 3, 4, 7};
  for (int i = 0; i < 6; ++i) data._Cat->at(i).color = loaded[i];
  // Note 0 starts at colour 2 while category 0 starts at 0, so the last check can tell which of
  // them a tap changed.
  data._Cat->at(0)._Note = NoteList({Note("n", "t", 2)});
  ScreenRun s(data);
  for (int i = 0; i < 6; ++i) {
    int expected = loaded[i] >= 5 ? 0 : loaded[i];
    // A valid colour returns to itself after five taps: 3 goes 4, 0, 1, 2, 3. The out-of-range 7
    // goes to 0 on the first tap, then 1, 2, 3, 4, and so ends at 4.
    for (int tap = 0; tap < 5; ++tap) {
      s.Run("tap " + UI::GetName(i) + "Color\n");
      expected = expected == 4 ? 0 : expected + 1;
      if (loaded[i] >= 5 && tap == 0) expected = 0;
      // The first row is the template, named Cat1 without an index, so the path is taken from the
      // list of rows and not built from i.
      const std::string row = std::string(kCatPar) + "/" + s.Rows(kCatPar)[i];
      EXPECT_EQ(s.At(row)->GetChild(1)->GetComponent<platform::Image>()->color,
                UI::SetColors(expected));
      EXPECT_EQ(s.Saved()._Cat->at(i).color, expected) << "category " << i << " tap " << tap;
    }
    EXPECT_EQ(s.Saved()._Cat->at(i).color, loaded[i] >= 5 ? 4 : loaded[i]);
  }
  // Six categories with five taps each: every tap saves once.
  EXPECT_EQ(s.Saves(), 30);

  // In the notes list the swatch colours the note, not the category of the same index.
  s.Run("tap 0000Category\ntap 0000Color\n");
  EXPECT_EQ(s.Saved()._Cat->at(0)._Note->at(0).color, 3);
  EXPECT_EQ(s.Saved()._Cat->at(0).color, 0);
}

TEST(btnCreateCat, AddsACategoryWithTheTypedNameEvenAnEmptyOneAndOpensEmpty) {
  ScreenRun s;
  s.Run("tap btn_add_cat\n");
  EXPECT_TRUE(s.At("Main/Canvas/wndCreateCat")->activeSelf());
  const auto window = s.Dump("Main/Canvas/wndCreateCat/EditPan");
  EXPECT_EQ(window["children"][0]["text"]["text"], "Create a category");
  EXPECT_EQ(window["children"][1]["inputField"]["placeholder"], "Enter the category name");
  EXPECT_EQ(ScreenRun::Label(*s.engine().Find("btnSave_txt2")), "Save");

  // Nothing has been typed, so this saves a category with an empty name.
  s.Run(std::string("tap ") + kCreateSave + "\n");
  EXPECT_FALSE(s.At("Main/Canvas/wndCreateCat")->activeSelf());
  EXPECT_EQ(s.Rows(kCatPar), (Strings{"Cat1", "0001Cat1", "0002Cat1"}));
  EXPECT_EQ(s.Labels(kCatPar), (Strings{"Favorite poems", "For notes", ""}));
  // The new category is written without any _Note element, unlike one whose notes were all
  // deleted, which keeps an empty <_Note />.
  EXPECT_NE(s.FileBytes().find("<Category><menu>0</menu><color>0</color><name /></Category>"),
            std::string::npos);
  // A second, untouched run supplies the original records for comparison.
  EXPECT_EQ(s.Saved()._Cat->at(0), ScreenRun().Saved()._Cat->at(0)) << "others are kept";

  // The window opens empty again, after a save and after a cancel alike, so Save right away
  // never repeats the last name.
  s.Run("tap btn_add_cat\n" + Type(kCreateField, "Work") + "tap " + kCreateSave + "\n");
  s.Run("tap btn_add_cat\n");
  EXPECT_EQ(FieldText(s, kCreateField), "");
  s.Run(Type(kCreateField, "Home") + "tap Main/Canvas/wndCreateCat/EditPan/btnCancel\n");
  EXPECT_FALSE(s.At("Main/Canvas/wndCreateCat")->activeSelf());
  s.Run("tap btn_add_cat\n");
  EXPECT_EQ(FieldText(s, kCreateField), "");
  s.Run("tap Main/Canvas/wndCreateCat/EditPan/btnCancel\n");
  // "Home" was cancelled and must be absent, while the unnamed category keeps its place at index
  // 2, which puts "Work" at 3.
  EXPECT_EQ(Names(s.Saved()), (Strings{"Favorite poems", "For notes", "", "Work"}));

  // A new category has no note array: its notes list shows no row.
  s.Run("tap 0003Category\n");
  EXPECT_FALSE(s.At(std::string(kNotePar) + "/Note1")->activeSelf());
  EXPECT_EQ(s.Saved()._Cat->at(3)._Note, nullptr);
}

// Deleting any row of three keeps every row named after its entry's index, so later taps on the
// rows behind it reach the entries they show.
TEST(btnDeleteCat, RowsBehindTheDeletedOneAnswerForTheirNewIndex) {
  for (int k = 0; k < 3; ++k) {
    ScreenRun s(Records({1, 2, 3}));
    Strings left = {"A", "B", "C"};
    // What should remain: for k = 1 it is A and C, with C now at index 1.
    left.erase(left.begin() + k);
    s.Run("tap " + UI::GetName(k) + "Delete\n");
    EXPECT_EQ(s.Rows(kCatPar), (Strings{"Cat1", "0001Cat1"})) << k;
    EXPECT_EQ(s.Labels(kCatPar), left) << k;
    EXPECT_EQ(Names(s.Saved()), left) << k;
    // The row's own name and the names of its parts must agree: the delete button of the second
    // row says 0001, whichever row was removed. The template keeps the name Cat1, yet its parts
    // are numbered 0000.
    const auto second = s.Dump(std::string(kCatPar) + "/0001Cat1");
    EXPECT_EQ(second["children"][3]["name"], "0001Delete");
    EXPECT_EQ(s.Dump(std::string(kCatPar) + "/Cat1")["children"][0]["name"], "0000Category");

    // One tap on the first row and two on the second give the different colours 1 and 2, so a tap
    // reaching the wrong entry would show.
    s.Run("tap 0000Color\ntap 0001Color\ntap 0001Color\n");
    const NotesData saved = s.Saved();
    EXPECT_EQ(saved._Cat->at(0).color, 1) << k;
    EXPECT_EQ(saved._Cat->at(1).color, 2) << k;

    // Opening the second row must lead to the category it shows, both in the heading and in the
    // notes listed. The categories hold one, two and three notes, so a mix-up changes the list.
    s.Run("tap 0001Category\n");
    EXPECT_EQ(ScreenRun::Label(*s.At("Main/Canvas/TopButton/bgImage/0001/btnSubtxt")), left[1]);
    EXPECT_EQ(s.Labels(kNotePar), Titles(saved, 1)) << k;
  }
}

TEST(btnDeleteNote, RowsBehindTheDeletedOneAnswerForTheirNewIndex) {
  for (int k = 0; k < 3; ++k) {
    // The notes belong to category 1 and category 0 has none, so a deletion that used the wrong
    // category index could not pass.
    ScreenRun s(Records({0, 3}));
    Strings left = {"B0", "B1", "B2"};
    left.erase(left.begin() + k);
    s.Run("tap 0001Category\ntap " + UI::GetName(k) + "Delete\n");
    EXPECT_EQ(s.Rows(kNotePar), (Strings{"Note1", "0001Note1"})) << k;
    EXPECT_EQ(s.Labels(kNotePar), left) << k;
    EXPECT_EQ(Titles(s.Saved(), 1), left) << k;
    s.Run("tap 0001Color\n");
    EXPECT_EQ(s.Saved()._Cat->at(1)._Note->at(1).color, 1) << k;
    // With the notes list open this tap opens a note, and its title and text must both belong to
    // the entry now at index 1.
    s.Run("tap 0001Category\n");
    EXPECT_EQ(ScreenRun::Label(*s.At(kPanelTitle)), left[1]) << k;
    EXPECT_EQ(FieldText(s, kNoteField), "text of " + left[1]) << k;
  }
}

TEST(btnDeleteCat, DeletingTheLastCategoryHidesTheTemplateAndSavesAnEmptyList) {
  ScreenRun s;
  // The higher index goes first, so 0000 names the same category before and after the first
  // deletion.
  s.Run("tap 0001Delete\ntap 0000Delete\n");
  // The template row is hidden and not destroyed, because later rows need it; it still appears
  // among the rows.
  EXPECT_EQ(s.Rows(kCatPar), (Strings{"Cat1"}));
  EXPECT_FALSE(s.At(std::string(kCatPar) + "/Cat1")->activeSelf());
  EXPECT_NE(s.FileBytes().find("<NotesData xmlns:xsd"), std::string::npos);
  EXPECT_NE(s.FileBytes().find("><_Cat /></NotesData>"), std::string::npos);
  // The list must load as present but empty, which is a different state from a null pointer.
  ASSERT_NE(s.Saved()._Cat, nullptr);
  EXPECT_TRUE(s.Saved()._Cat->empty());

  // A new category shows the template again, with its name.
  s.Run("tap btn_add_cat\n" + Type(kCreateField, "Fresh") + "tap " + kCreateSave + "\n");
  EXPECT_TRUE(s.At(std::string(kCatPar) + "/Cat1")->activeSelf());
  EXPECT_EQ(s.Labels(kCatPar), (Strings{"Fresh"}));
}

TEST(ListHints, AnEmptyListShowsItsHintInTheCurrentLanguageUntilItHasARowAgain) {
  struct Case {
    const char* language;
    const char* categories;
    const char* notes;
  } cases[] = {
      {"LANGUAGE=2", "No categories yet — press Add category to make one",
       "No notes yet — press Add note and speak"},
      {"LANGUAGE=1", "Категорий пока нет — нажмите «Добавить категорию»",
       "Заметок пока нет — нажмите «Добавить заметку» и говорите"},
  };
  const std::string catHint = "Main/Canvas/CatList/CatHint";
  const std::string noteHint = "Main/Canvas/NotesList/NoteHint";
  // Returns "" when the hint or anything above it is inactive, so a hint inside a hidden list
  // counts as not shown.
  auto hint = [](ScreenRun& s, const std::string& path) {
    platform::GameObject* o = s.At(path);
    return o->activeInHierarchy() ? o->GetComponent<platform::Text>()->text : std::string();
  };
  for (const auto& c : cases) {
    ScreenRun s(std::nullopt, {c.language});
    EXPECT_EQ(hint(s, catHint), "") << c.language;
    // The second category's only note deleted: its list is empty.
    s.Run("tap 0001Category\ntap 0000Delete\n");
    EXPECT_EQ(hint(s, noteHint), c.notes) << c.language;
    // Going to a category that has notes must clear the hint left by the empty one.
    s.Run("tap Main/Canvas/TopButton/bgImage/btnMain\ntap 0000Category\n");
    EXPECT_EQ(hint(s, noteHint), "") << c.language;
    s.Run("tap Main/Canvas/TopButton/bgImage/btnMain\ntap 0001Delete\ntap 0000Delete\n");
    EXPECT_EQ(hint(s, catHint), c.categories) << c.language;
    // Adding one row is enough to take the hint away.
    s.Run("tap btn_add_cat\n" + Type(kCreateField, "Fresh") + "tap " + kCreateSave + "\n");
    EXPECT_EQ(hint(s, catHint), "") << c.language;
  }
}

TEST(btnDeleteNote, DeletingTheOnlyNoteHidesTheTemplateAndKeepsAnEmptyArray) {
  ScreenRun s;
  s.Run("tap 0001Category\ntap 0000Delete\n");
  EXPECT_FALSE(s.At(std::string(kNotePar) + "/Note1")->activeSelf());
  // The emptied array is written as an empty element, so the category still has a note list after
  // loading.
  EXPECT_NE(s.FileBytes().find("<name>For notes</name><_Note /></Category>"), std::string::npos);
  // Reopening the empty category keeps the template hidden; a full one shows it again.
  s.Run("tap btnMain\ntap 0001Category\n");
  EXPECT_FALSE(s.At(std::string(kNotePar) + "/Note1")->activeSelf());
  s.Run("tap btnMain\ntap 0000Category\n");
  EXPECT_EQ(s.Labels(kNotePar), (Strings{"Morning Window", "Autumn Crossing by Tollan Reed"}));
}

TEST(btnDeleteNoteFromNote, DeletesTheOpenNoteAndReturnsToTheListWithoutItsRow) {
  for (int k = 0; k < 3; ++k) {
    ScreenRun s(Records({3}));
    Strings left = {"A0", "A1", "A2"};
    left.erase(left.begin() + k);
    s.Run("tap 0000Category\ntap " + UI::GetName(k) + "Category\n");
    // The panel's button is 0000Delete for each k, so the note to delete must come from what is
    // open and not from the number in the name.
    s.Run("tap Main/Canvas/Note/NoteList/Note1/0000Delete\n");
    EXPECT_EQ(s.ui().state, State::notes) << k;
    EXPECT_TRUE(s.At("Main/Canvas/NotesList")->activeSelf());
    EXPECT_FALSE(s.At("Main/Canvas/Note")->activeSelf());
    EXPECT_EQ(s.Rows(kNotePar), (Strings{"Note1", "0001Note1"})) << k;
    EXPECT_EQ(s.Labels(kNotePar), left) << k;
    EXPECT_EQ(Titles(s.Saved(), 0), left) << k;
    EXPECT_EQ(s.Saves(), 1);
  }
}

// A control whose name addresses no entry (a stale row, or a name without an index) does
// nothing: no change of records, rows, windows or state, and nothing saved.
TEST(StaleTap, AddressingNoEntryChangesNothing) {
  struct Case {
    std::string open;  // taps before
    // The part is looked up by this name and then renamed, so the tap lands on a real control
    // whose name no longer fits the records. The default records hold two categories, and the
    // first has two notes, which makes 0002 the first index past the end in either list.
    std::string part;  // row part renamed to a name that addresses no entry
    std::string name;
  } cases[] = {
      {"", "0001Delete", "0007Delete"},
      {"", "0001Color", "0007Color"},
      {"", "0001Edit", "0002Edit"},
      {"", "0001Category", "0002Category"},
      {"", "0000Delete", "Delete"},
      {"tap 0000Category\n", "0001Delete", "0002Delete"},
      {"tap 0000Category\n", "0001Color", "0009Color"},
      {"tap 0000Category\n", "0001Edit", "0005Edit"},
      {"tap 0000Category\n", "0001Category", "12345Category"},
  };
  for (const auto& c : cases) {
    ScreenRun s;
    s.Run(c.open);
    s.engine().Find(c.part)->set_name(c.name);
    // File, state and labels are recorded after the list is opened, so that only the stale tap can
    // make a difference.
    const std::string before = s.FileBytes();
    const State state = s.ui().state;
    const Strings categories = s.Labels(kCatPar), notes = s.Labels(kNotePar);
    s.Log();
    s.Run("tap " + c.name + "\n");
    EXPECT_EQ(s.FileBytes(), before) << c.name;
    EXPECT_EQ(s.Saves(), 0) << c.name;
    EXPECT_EQ(s.ui().state, state) << c.name;
    EXPECT_EQ(s.Labels(kCatPar), categories) << c.name;
    EXPECT_EQ(s.Labels(kNotePar), notes) << c.name;
    EXPECT_FALSE(s.At("Main/Canvas/wndEdit")->activeSelf()) << c.name;
  }
}

TEST(CreateNote, AppendsToTheOpenCategoryAndReturnsToItsList) {
  ScreenRun s;
  s.Run("tap btn_add_cat\n" + Type(kCreateField, "Dictated") + "tap " + kCreateSave + "\n");
  s.Run("tap 0002Category\n");
  // Reading the log also empties it, so the check below sees just the lines from CreateNote.
  s.Log();
  // An empty title is filled from the text, cut to its first 20 characters: the 25 digits give a
  // title ending at the second 0, while the text itself stays whole.
  s.ui().CreateNote("1234567890123456789012345", "");
  EXPECT_EQ(s.Log(), (Strings{"2 cat_index", "file saved"}));
  // Runs a frame between the calls so that the list is redrawn before the next note arrives.
  s.Run("frames 1\n");
  s.ui().CreateNote("second", "Titled");
  s.Run("frames 1\n");
  EXPECT_EQ(s.ui().state, State::notes);
  EXPECT_EQ(s.Rows(kNotePar), (Strings{"Note1", "0001Note1"}));
  EXPECT_EQ(s.Labels(kNotePar), (Strings{"12345678901234567890", "Titled"}));
  const NotesData file = s.Saved();
  const auto& saved = *file._Cat->at(2)._Note;
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0], (Notes{0, 0, "12345678901234567890", "1234567890123456789012345"}));
  EXPECT_EQ(saved[1], (Notes{0, 0, "Titled", "second"}));

  // From an open note it goes back to the list, which shows the new note.
  s.Run("tap 0000Category\n");
  s.ui().CreateNote("third", "");
  s.Run("frames 1\n");
  EXPECT_EQ(s.ui().state, State::notes);
  EXPECT_TRUE(s.At("Main/Canvas/NotesList")->activeSelf());
  EXPECT_EQ(s.Labels(kNotePar).back(), "third");
}

TEST(CreateNote, WithoutAnOpenableCategoryChangesNothing) {
  ScreenRun s(Records({}));
  const std::string before = s.FileBytes();
  // With no category to hold it the note is dropped: the index is logged, but no "file saved"
  // follows.
  s.ui().CreateNote("lost?", "");
  EXPECT_EQ(s.FileBytes(), before);
  EXPECT_EQ(s.Log(), (Strings{"0 cat_index"}));
}

TEST(Sounds, PlayOnlyWhenSoundsAreOn) {
  struct Case {
    std::string script;
    // Expected plays of each sound, not writes of the file: a colour tap saves the records but
    // plays only the click.
    int clicks, saves;
  } cases[] = {
      {"tap 0000Color\n", 1, 0},
      {"tap 0000Edit\n", 1, 0},
      {"tap 0000Edit\ntap " + std::string(kEditSave) + "\n", 1, 1},
      {"tap 0000Edit\ntap " + std::string(kEditCancel) + "\n", 2, 0},
      {"tap btn_add_cat\ntap " + std::string(kCreateSave) + "\n", 0, 1},
      {"tap btn_add_cat\ntap Main/Canvas/wndCreateCat/EditPan/btnCancel\n", 0, 0},
      {"tap 0001Delete\n", 1, 0},
      {"tap 0000Category\ntap 0000Delete\n", 2, 0},  // the deletion and the row's removal
      {"tap 0000Category\ntap 0000Category\ntap Main/Canvas/Note/NoteList/Note1/0000Delete\n", 2,
       0},
      {"tap 0000Category\ntap 0000Category\ntap btnMain\n", 0, 0},
  };
  for (const auto& c : cases) {
    // Each script runs in a fresh screen for either setting. The setting is inverted: snd=0 means
    // sounds on, and snd=1 must leave both counts at 0.
    for (const char* snd : {"snd=0", "snd=1"}) {
      ScreenRun s(std::nullopt, {snd});
      s.Run(c.script);
      const bool on = std::string(snd) == "snd=0";
      EXPECT_EQ(s.At("Sounds/click")->GetComponent<platform::AudioSource>()->playCount,
                on ? c.clicks : 0)
          << c.script << snd;
      EXPECT_EQ(s.At("Sounds/save1")->GetComponent<platform::AudioSource>()->playCount,
                on ? c.saves : 0)
          << c.script << snd;
    }
  }
}

}  // namespace
}  // namespace vn::test
