/*
 * Drives the notes screen by script lines and checks its search panel: what a query finds and in
 * what order, how a result row is drawn, and what becomes of the results when a note is opened,
 * edited or deleted from them. Tests build a ScreenRun on the notes of Seed(), send taps, typing
 * and keys through Run(), then read back labels, dumps and UI state. Expected rows follow from the
 * order of the seeded categories and notes, so changing the seed changes the expectations.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "screen/ScreenTestSupport.h"
#include "screen/Search.h"

namespace vn::test {
namespace {

constexpr const char* kSearch = "Main/Canvas/Search";
constexpr const char* kSearchPar = "Main/Canvas/Search/SearchView/SearchPar";
constexpr const char* kHint = "Main/Canvas/Search/SearchHint";
constexpr const char* kButton = "Main/Canvas/TopButton/bgImage/btnSearch";

// "Milk" and "Café" both contain the word café, but only the second has it in its title and it
// sits in the later category, so title-first order can be told from plain category order.
NotesData Seed() {
  NotesData data;
  data._Cat = CategoryList({});
  data._Cat->push_back({0, 1, "Shopping",
                        NoteList({Note("Milk", "buy milk at the Café", 1),
                                  Note("Bread", "rye bread, and milk for Zoë", 2)})});
  data._Cat->push_back(
      {0, 0, "Работа",
       NoteList({Note("Отчёт", "ещё раз проверить"), Note("Café", "meet at ten", 3)})});
  return data;
}

// The outer object of the first row has no number in its name while the inner one does: row 0 is
// Result1/0000Result/Snippet, row 1 is 0001Result1/0001Result/Snippet.
std::string Snippet(ScreenRun& run, int row) {
  const std::string name = row == 0 ? "Result1" : UI::GetName(row) + "Result1";
  const std::string part = UI::GetName(row) + "Result/Snippet";
  return ScreenRun::Label(*run.At(std::string(kSearchPar) + "/" + name)->Find(part));
}

bool Shown(ScreenRun& run, const char* path) {
  return run.At(path)->activeInHierarchy();
}

TEST(Search, TypingFiltersTitleMatchesFirstAndSaysWhenNothingMatches) {
  struct Case {
    const char* query;
    std::vector<std::string> titles;
    bool hint;
  };
  // Case and accents are ignored ("CAFE" finds "Café"), and the words of a query must all occur,
  // in any order: "zoe milk" finds Bread but not Milk, which has no Zoë. A blank query counts as
  // no query, so it shows neither rows nor the hint.
  const std::vector<Case> cases = {
      {"", {"(hidden)"}, false},
      {"CAFE", {"Café", "Milk"}, false},  // the title match first, then category order
      {"milk", {"Milk", "Bread"}, false},
      {"zoe milk", {"Bread"}, false},
      {"еще", {"Отчёт"}, false},
      {"работа", {"Отчёт", "Café"}, false},  // the category's name
      {"nothing like it", {"(hidden)"}, true},
      {"  ", {"(hidden)"}, false},
  };
  ScreenRun run(Seed());
  run.Run("tap btnSearch\n");
  ASSERT_TRUE(Shown(run, kSearch));
  // One panel serves the whole table, so a case also checks that rows or a hint from the case
  // before are gone.
  for (const Case& c : cases) {
    // dump() puts the query in JSON quotes, which keeps an empty or blank query as an argument of
    // the type command.
    run.Run("type SearchField " + nlohmann::json(c.query).dump() + "\nframes 1\n");
    EXPECT_EQ(run.Labels(kSearchPar), c.titles) << c.query;
    EXPECT_EQ(Shown(run, kHint), c.hint) << c.query;
  }
}

TEST(Search, RowsShowColourCategoryAndTheMatchSetApart) {
  ScreenRun run(Seed());
  run.Run("tap btnSearch\ntype SearchField \"milk\"\nframes 1\n");
  EXPECT_EQ(Snippet(run, 0), "buy «milk» at the Café");
  EXPECT_EQ(Snippet(run, 1), "rye bread, and «milk» for Zoë");
  const auto row = run.Dump(std::string(kSearchPar) + "/0001Result1");
  EXPECT_EQ(row["children"][0]["children"][1]["text"]["text"], "Shopping");
  const auto swatch = row["children"][1];
  EXPECT_EQ(swatch["name"], "0001Color");
  // Row 1 is Bread, seeded with 2 as its last argument, so the swatch takes the note's own colour.
  const auto orange = UI::SetColors(2);
  EXPECT_FLOAT_EQ(swatch["image"]["color"][0].get<float>(), orange.r);
  EXPECT_FLOAT_EQ(swatch["image"]["color"][1].get<float>(), orange.g);
}

TEST(Search, PlaceholderAndNoMatchLineInTheInterfaceLanguage) {
  ScreenRun run(Seed(), {"LANGUAGE=1"});
  run.Run("tap btnSearch\ntype SearchField \"zzz\"\nframes 1\n");
  EXPECT_EQ(run.Dump("Main/Canvas/Search/SearchField")["inputField"]["placeholder"],
            "Найти в заметках");
  EXPECT_EQ(ScreenRun::Label(*run.At(kHint)), "Таких заметок нет");
}

TEST(Search, AResultOpensItsNoteAndBackReturnsToTheResultsThenCloses) {
  ScreenRun run(Seed());
  // For "cafe" the rows are Café, then Milk, so row 1 opens category 0, note 0: the index in the
  // results is not the index in the category.
  run.Run("tap btnSearch\ntype SearchField \"cafe\"\nframes 1\ntap 0001Result\n");
  EXPECT_EQ(run.ui().state, State::note);
  EXPECT_EQ(run.ui().cat_index, 0);
  EXPECT_EQ(run.ui().note_index, 0);
  EXPECT_EQ(run.Dump(kNoteField)["inputField"]["text"], "buy milk at the Café");
  EXPECT_FALSE(Shown(run, kSearch));
  EXPECT_FALSE(Shown(run, kButton));  // no search over an open note

  run.Run("key escape\nframes 2\n");
  EXPECT_TRUE(Shown(run, kSearch));
  EXPECT_TRUE(Shown(run, kButton));
  EXPECT_EQ(run.Dump("Main/Canvas/Search/SearchField")["inputField"]["text"], "cafe");
  EXPECT_EQ(run.Labels(kSearchPar), (std::vector<std::string>{"Café", "Milk"}));

  run.Run("wait 0.4\nkey escape\nframes 2\n");
  EXPECT_FALSE(Shown(run, kSearch));
  EXPECT_EQ(run.ui().state, State::categories);
  EXPECT_FALSE(Shown(run, "Main/Canvas/wndExit"));  // that Back only closed the search
}

TEST(Search, ResultsFollowEditsMadeFromThem) {
  ScreenRun run(Seed());
  run.Run("tap btnSearch\ntype SearchField \"milk\"\nframes 1\ntap 0001Result\n");
  // Row 1 is Bread, and the new text drops the word milk. After Back the list must have shrunk
  // without the query being typed again.
  run.Run("type " + std::string(kNoteField) +
          " \"rye bread only\"\nframes 1\nkey escape\nframes 2\n");
  EXPECT_EQ(run.Labels(kSearchPar), (std::vector<std::string>{"Milk"}));

  // Deleted from the note opened from the results: the search opened again no longer finds it.
  run.Run("tap 0000Result\ntap Main/Canvas/Note/NoteList/Note1/0000Delete\nframes 1\n");
  run.Run("tap btnSearch\ntype SearchField \"milk\"\nframes 1\n");
  EXPECT_EQ(run.Labels(kSearchPar), (std::vector<std::string>{"(hidden)"}));
  EXPECT_TRUE(Shown(run, kHint));
}

TEST(Search, TheButtonClosesWhatItOpened) {
  ScreenRun run(Seed());
  run.Run("tap btnSearch\ntype SearchField \"milk\"\ntap btnSearch\n");
  EXPECT_FALSE(Shown(run, kSearch));
  run.Run("tap btnSearch\n");
  EXPECT_TRUE(Shown(run, kSearch));
  // Closing by the button forgets the query, while coming back from an opened note keeps it.
  EXPECT_EQ(run.Dump("Main/Canvas/Search/SearchField")["inputField"]["text"], "");
  EXPECT_EQ(run.Labels(kSearchPar), (std::vector<std::string>{"(hidden)"}));
}

}  // namespace
}  // namespace vn::test
