/*
 * Drives the notes screen with script taps and checks each step: the category list, a category's
 * notes, one open note and the way back. A ScreenRun either makes a first launch with the default
 * records or loads the records it is given. Results are read from the UI state, from scene objects
 * found by path and from JSON dumps. The saved file is read back as well, because moving between
 * lists must leave it alone while typing must rewrite it.
 */
#include <gtest/gtest.h>

#include "ScreenTestSupport.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"

namespace vn::test {
namespace {

using Strings = std::vector<std::string>;

// Relies on the order of a row's parts, with the colour button second, after the name button. The
// row must exist, since the lookup result is used directly.
platform::Color Swatch(ScreenRun& s, const std::string& row) {
  return s.At(row)->GetChild(1)->GetComponent<platform::Image>()->color;
}

TEST(FirstLaunch, CategoryListShowsTheTwoDefaultCategoriesWithTheirSwatches) {
  ScreenRun s;
  EXPECT_EQ(s.ui().state, State::categories);
  EXPECT_EQ(s.Rows(kCatPar), (Strings{"Cat1", "0001Cat1"}));
  EXPECT_EQ(s.Labels(kCatPar), (Strings{"Favorite poems", "For notes"}));
  EXPECT_EQ(Swatch(s, std::string(kCatPar) + "/Cat1"), UI::SetColors(3));
  EXPECT_EQ(Swatch(s, std::string(kCatPar) + "/0001Cat1"), UI::SetColors(4));
  EXPECT_EQ(Names(s.Saved()), (Strings{"Favorite poems", "For notes"}));

  // The copy and its parts carry the row name; the template keeps the "0000" names.
  const auto row = s.Dump(std::string(kCatPar) + "/0001Cat1");
  Strings parts;
  for (const auto& part : row["children"]) parts.push_back(part["name"]);
  EXPECT_EQ(parts, (Strings{"0001Category", "0001Color", "0001Edit", "0001Delete"}));
  EXPECT_EQ(row["children"][0]["children"][0]["name"], "Text");
  EXPECT_NE(s.At(std::string(kCatPar) + "/Cat1/0000Category/Text"), nullptr);

  const auto bar = s.Dump("Main/Canvas/TopButton/bgImage");
  EXPECT_EQ(bar["children"][0]["children"][1]["text"]["text"], "Categories");
  EXPECT_FALSE(bar["children"][1]["active"]);  // the sub button
  EXPECT_FALSE(s.At("Main/Canvas/NotesList")->activeSelf());
  EXPECT_FALSE(s.At("Main/Canvas/Note")->activeSelf());
  EXPECT_FALSE(s.At("Main/Canvas/Msg/wndSettings")->activeSelf());
}

TEST(FirstLaunch, LabelsComeFromTheInterfaceLanguage) {
  struct Case {
    std::vector<std::string> prefs;
    const char *main, *addCategory, *addNote, *firstCategory;
  } cases[] = {
      {{}, "Categories", "Add category", "Add note", "Favorite poems"},  // LANGUAGE 0 → 2
      {{"LANGUAGE=1"}, "Категории", "Добавить категорию", "Добавить заметку", "Любимые стихи"},
      {{"LANGUAGE=4"}, "Catégories", "Ajouter une catégorie", "Ajouter une note", "Favorite poems"},
  };
  // Each case needs its own launch, because the language is handed over as a preference before the
  // screen starts.
  for (const auto& c : cases) {
    ScreenRun s(std::nullopt, c.prefs);
    auto label = [&](const std::string& path) { return ScreenRun::Label(*s.At(path)); };
    EXPECT_EQ(label("Main/Canvas/TopButton/bgImage/btnMain/btnMaintxt"), c.main);
    for (const char* name : {"btn_add_cat_txt1", "btn_add_cat_txt2"})
      EXPECT_EQ(label(std::string("Main/Canvas/CatList/btn_add_cat/") + name), c.addCategory);
    // The add-note labels are relabelled although the notes list is hidden at the time.
    for (const char* name : {"btn_add_note1", "btn_add_note2"})
      EXPECT_EQ(label(std::string("Main/Canvas/NotesList/btnAddNote/") + name), c.addNote);
    // Button labels and default records are translated separately: LANGUAGE=4 gives French buttons
    // but still the English "Favorite poems", while LANGUAGE=1 translates both.
    EXPECT_EQ(s.Labels(kCatPar)[0], c.firstCategory);
  }
}

TEST(OpenCat, ShowsTheCategorysNotesAndNamesTheSubButtonAfterIt) {
  ScreenRun s;
  s.Run("tap 0001Category\n");
  EXPECT_EQ(s.ui().state, State::notes);
  EXPECT_EQ(s.ui().cat_index, 1);
  EXPECT_FALSE(s.At("Main/Canvas/CatList")->activeSelf());
  EXPECT_TRUE(s.At("Main/Canvas/NotesList")->activeSelf());
  EXPECT_EQ(s.Rows(kNotePar), (Strings{"Note1"}));
  EXPECT_EQ(s.Labels(kNotePar), (Strings{"A Note to Myself"}));
  EXPECT_EQ(Swatch(s, std::string(kNotePar) + "/Note1"), UI::SetColors(4));

  // The sub button's object is renamed to the number of the open category, so it is found as 0001
  // here and as 0000 further down.
  const auto sub = s.Dump("Main/Canvas/TopButton/bgImage/0001");
  EXPECT_TRUE(sub["active"]);
  EXPECT_FALSE(sub["button"]["interactable"]);
  EXPECT_EQ(sub["children"][1]["text"]["text"], "For notes");

  // Not pressable in the notes list: the tap changes nothing.
  platform::GameObject* shownRow = s.At(std::string(kNotePar) + "/Note1");
  s.Run("tap 0001\n");
  EXPECT_EQ(s.ui().state, State::notes);
  EXPECT_EQ(s.At(std::string(kNotePar) + "/Note1"), shownRow);

  // A category with more notes replaces the rows of the previous one.
  s.Run("tap btnMain\n");
  EXPECT_EQ(s.ui().state, State::categories);
  EXPECT_FALSE(s.At("Main/Canvas/TopButton/bgImage/0001")->activeSelf());
  s.Run("tap 0000Category\n");
  EXPECT_EQ(s.Rows(kNotePar), (Strings{"Note1", "0001Note1"}));
  EXPECT_EQ(s.Labels(kNotePar), Titles(s.Saved(), 0));
  EXPECT_EQ(ScreenRun::Label(*s.At("Main/Canvas/TopButton/bgImage/0000/btnSubtxt")),
            "Favorite poems");
  // Saves waits for pending writes before counting, so zero means that no tap led to a save, not
  // that one is still under way.
  EXPECT_EQ(s.Saves(), 0);
}

TEST(OpenCats, ReturnsToTheCategoryListWithoutRedrawingIt) {
  ScreenRun s;
  platform::GameObject* row = s.At(std::string(kCatPar) + "/0001Cat1");
  // The same kind of name addresses whichever list is open: the first tap opens category 0, the
  // second opens note 1 in it, and btnMain then leaves the note directly for the categories.
  s.Run("tap 0000Category\ntap 0001Category\ntap btnMain\n");
  EXPECT_EQ(s.ui().state, State::categories);
  EXPECT_TRUE(s.At("Main/Canvas/CatList")->activeSelf());
  EXPECT_FALSE(s.At("Main/Canvas/Note")->activeSelf());
  EXPECT_EQ(s.At(std::string(kCatPar) + "/0001Cat1"), row);
}

TEST(OpenNote, ShowsTitleAndTextAndTheSubButtonLeadsBackToTheList) {
  NotesData data = Records({0});
  data._Cat->at(0)._Note =
      NoteList({Note("First", "line one\nline two"), {0, 2, "Untold", std::nullopt}});
  ScreenRun s(data);
  s.Run("tap 0000Category\ntap 0000Category\n");
  EXPECT_EQ(s.ui().state, State::note);
  EXPECT_EQ(ScreenRun::Label(*s.At("Main/Canvas/Note/NoteList/Note1/0000Category/Text")), "First");
  const auto field = s.Dump(kNoteField);
  EXPECT_EQ(field["inputField"]["text"], "line one\nline two");
  EXPECT_EQ(field["children"][0]["children"][1]["text"]["fontSize"], 72);
  EXPECT_TRUE(s.Dump("Main/Canvas/TopButton/bgImage/0000")["button"]["interactable"]);
  EXPECT_EQ(s.Saves(), 0);  // opening is not an edit

  s.Run("tap 0000\n");
  EXPECT_EQ(s.ui().state, State::notes);
  EXPECT_EQ(s.Labels(kNotePar), (Strings{"First", "Untold"}));

  // A note without text shows an empty field, not the previous note's text.
  s.Run("tap 0001Category\n");
  EXPECT_EQ(s.Dump(kNoteField)["inputField"]["text"], "");
  // The open note's title sits in a row numbered 0000 whichever note it is, here the second of the
  // list.
  EXPECT_EQ(ScreenRun::Label(*s.At("Main/Canvas/Note/NoteList/Note1/0000Category/Text")), "Untold");
  // The absent text was shown as "" but must not have been stored that way.
  EXPECT_EQ(s.Saved(), data);
}

TEST(onNoteChanged, EveryEditOfTheNoteTextRewritesTheFile) {
  ScreenRun s;
  s.Run("tap 0000Category\ntap 0001Category\n");
  const NotesData before = s.Saved();
  struct Case {
    const char *typed, *stored;
  } cases[] = {
      {"A new first line", "A new first line"},
      {"A new first line,\r\nand a second", "A new first line,\nand a second"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Dumping the text as JSON escapes its line breaks and quotes, which keeps the command on one
    // script line.
    s.Run(std::string("type ") + kNoteField + " " + nlohmann::json(c.typed).dump() + "\n");
    EXPECT_EQ(s.Saves(), 1) << c.typed;
    NotesData saved = s.Saved();
    auto& edited = saved._Cat->at(0)._Note->at(1).fulltext;
    // Clearing the field has to store an empty text; an absent one would not compare equal to "".
    EXPECT_EQ(edited, c.stored);
    // The reference points into saved, so putting the old text back leaves a comparison of
    // everything else.
    edited = before._Cat->at(0)._Note->at(1).fulltext;
    EXPECT_EQ(saved, before) << "only the open note's text changes";
  }
}

}  // namespace
}  // namespace vn::test
