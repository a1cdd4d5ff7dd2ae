#include <algorithm>

#include <gtest/gtest.h>

#include "ScreenTestSupport.h"
#include "platform/engine/Image.h"
#include "platform/engine/RectTransform.h"
#include "screen/RowName.h"

namespace vn::test {
namespace {

struct Span {
  float xmin, ymin, xmax, ymax;
};

void ExpectRows(ScreenRun& s, const std::string& parent, const std::vector<Span>& spans) {
  const auto rows = s.Rows(parent);
  ASSERT_EQ(rows.size(), spans.size() + 1);
  for (size_t i = 0; i < spans.size(); ++i) {
    const auto& rect = s.At(parent + "/" + rows[i + 1])->rect();
    EXPECT_NEAR(rect.anchorMin().x, spans[i].xmin, 1e-6) << rows[i + 1];
    EXPECT_NEAR(rect.anchorMin().y, spans[i].ymin, 1e-6) << rows[i + 1];
    EXPECT_NEAR(rect.anchorMax().x, spans[i].xmax, 1e-6) << rows[i + 1];
    EXPECT_NEAR(rect.anchorMax().y, spans[i].ymax, 1e-6) << rows[i + 1];
    EXPECT_EQ(rect.offsetMin(), (platform::Vector2{0, 0})) << rows[i + 1];
    EXPECT_EQ(rect.offsetMax(), (platform::Vector2{0, 0})) << rows[i + 1];
    EXPECT_EQ(rect.localScale(), (platform::Vector3{1, 1, 1})) << rows[i + 1];
  }
}

TEST(LoadCats, CopiesStackBelowTheTemplateWithItsHeightAndAGapOfDh) {
  ScreenRun s(Records({3, 0, 0, 0}));
  auto& catTemplate = s.ui().cat0->rect();
  catTemplate.SetAnchorMin({0.1f, 0.8f});
  catTemplate.SetAnchorMax({0.9f, 0.9f});
  catTemplate.SetOffsetMin({5, 5});
  auto& noteTemplate = s.ui().note0->rect();
  noteTemplate.SetAnchorMin({0.2f, 0.5f});
  noteTemplate.SetAnchorMax({0.7f, 0.6f});

  // Saving a rename redraws the category list from the moved template.
  s.Run("tap 0000Edit\ntap Main/Canvas/wndEdit/EditPan/btnSave\n");
  ExpectRows(s, kCatPar,
             {{0.1f, 0.63f, 0.9f, 0.73f}, {0.1f, 0.46f, 0.9f, 0.56f}, {0.1f, 0.29f, 0.9f, 0.39f}});
  EXPECT_NEAR(s.ui().height, 0.1f, 1e-6);
  EXPECT_NEAR(s.ui().ymin, 0.29f, 1e-6);
  EXPECT_NEAR(s.ui().ymax, 0.9f, 1e-6);

  // The notes list then uses its own template's layout.
  s.Run("tap 0000Category\n");
  ExpectRows(s, kNotePar, {{0.2f, 0.33f, 0.7f, 0.43f}, {0.2f, 0.16f, 0.7f, 0.26f}});
  EXPECT_NEAR(s.ui().xmin, 0.2f, 1e-6);
  EXPECT_NEAR(s.ui().xmax, 0.7f, 1e-6);
}

TEST(LoadCats, RowsFallingBelowTheParentKeepGoingDown) {
  ScreenRun s(Records({0, 0, 0, 0, 0, 0, 0}));
  const auto rows = s.Rows(kCatPar);
  ASSERT_EQ(rows.size(), 7u);
  float previous = 2.0f;
  for (const auto& row : rows) {
    const auto& rect = s.At(std::string(kCatPar) + "/" + row)->rect();
    EXPECT_LT(rect.anchorMax().y, previous) << row;
    previous = rect.anchorMin().y;
  }
  EXPECT_LT(previous, 0.0f);
}

// A list drawn again draws over the rows it has: whatever the rows showed before, every entry
// ends up on its own row, named for its place, with its own title and colour, and a tap on it
// reaches that entry.
TEST(LoadCats, ADrawingOverEarlierRowsShowsEachEntryOnItsOwnRow) {
  NotesData data = Records({4, 2, 0, 5});
  for (size_t c = 0; c < data._Cat->size(); ++c)
    for (size_t j = 0; j < (*data._Cat)[c]._Note->size(); ++j)
      (*(*data._Cat)[c]._Note)[j].color = static_cast<int>((c + j) % 5);
  const std::string back = "tap btnMain\n";
  struct Case {
    const char* what;
    std::string script;
    size_t shown;  // the category whose notes the list shows at the end
  } cases[] = {
      {"a longer list after a shorter one", "tap 0001Category\n" + back + "tap 0003Category\n", 3},
      {"a shorter list after a longer one", "tap 0003Category\n" + back + "tap 0001Category\n", 1},
      {"the same list again", "tap 0003Category\n" + back + "tap 0003Category\n", 3},
      {"an empty list after one with rows", "tap 0003Category\n" + back + "tap 0002Category\n", 2},
      {"rows with colours changed",
       "tap 0003Category\ntap 0001Color\ntap 0004Color\n" + back + "tap 0000Category\n", 0},
      {"after a deleted row", "tap 0003Category\ntap 0001Delete\n" + back + "tap 0003Category\n",
       3},
      {"after a rename",
       "tap 0000Category\ntap 0002Edit\ntype " + std::string(kEditField) +
           " \"renamed\"\ntap Main/Canvas/wndEdit/EditPan/btnSave\n",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenRun s(data);
    s.Run(c.script);
    const NotesData saved = s.Saved();
    const auto& notes = *(*saved._Cat)[c.shown]._Note;
    const auto rows = s.Rows(kNotePar);
    ASSERT_EQ(rows.size(), std::max<size_t>(notes.size(), 1));
    if (notes.empty()) {
      EXPECT_EQ(s.Labels(kNotePar), (std::vector<std::string>{"(hidden)"}));
      continue;
    }
    EXPECT_EQ(s.Labels(kNotePar), Titles(saved, c.shown));
    for (size_t j = 0; j < notes.size(); ++j) {
      EXPECT_EQ(rows[j], j == 0 ? "Note1" : RowName(static_cast<int>(j)) + "Note1");
      const auto* swatch = s.At(std::string(kNotePar) + "/" + rows[j])->GetChild(1);
      EXPECT_EQ(swatch->name(), RowName(static_cast<int>(j)) + "Color");
      EXPECT_EQ(swatch->GetComponent<platform::Image>()->color, UI::SetColors(notes[j].color))
          << rows[j];
    }
    s.Run("tap " + RowName(static_cast<int>(notes.size() - 1)) + "Category\n");
    EXPECT_EQ(ScreenRun::Label(*s.At("Main/Canvas/Note/NoteList/Note1/0000Category/Text")),
              *notes.back().shorttext);
  }
}

// Row names of five digits read back whole, so every entry of a long list stays reachable by the
// name its row would have, although the list holds rows only around what its viewport shows.
TEST(LargeList, EntriesFromTenThousandOnAreReachable) {
  ScreenRun s(Records({10001}));
  s.Run("tap 0000Category\n");
  const auto rows = s.Rows(kNotePar);
  EXPECT_LT(rows.size(), 100u);
  EXPECT_EQ(rows.front(), "Note1");
  EXPECT_EQ(rows.back(), "10000Note1");
  EXPECT_EQ(ScreenRun::Label(*s.At(std::string(kNotePar) + "/10000Note1/10000Category/Text")),
            "A10000");

  s.Run("tap 10000Color\n");
  EXPECT_EQ(s.Saved()._Cat->at(0)._Note->at(10000).color, 1);

  s.Run("tap 9999Delete\n");
  EXPECT_EQ(s.Rows(kNotePar).back(), "9999Note1");
  EXPECT_EQ(ScreenRun::Label(*s.At(std::string(kNotePar) + "/9999Note1/9999Category/Text")),
            "A10000");
  EXPECT_EQ(s.At(std::string(kNotePar) + "/10000Note1"), nullptr);
  EXPECT_EQ(Titles(s.Saved(), 0).back(), "A10000");

  s.Run("tap 9999Category\n");
  EXPECT_EQ(ScreenRun::Label(*s.At("Main/Canvas/Note/NoteList/Note1/0000Category/Text")), "A10000");
}

// The rows of a long list follow its scroll offset: wherever it is scrolled, the rows there exist,
// in the order of their entries, where a list of all its rows would have them, showing the
// records as they are now.
TEST(LargeList, RowsFollowTheScrollOffset) {
  constexpr int kNotes = 5000;
  ScreenRun s(Records({kNotes}));
  const std::string view = "Main/Canvas/NotesList/NoteView";
  s.Run("tap 0000Category\ntap 0003Color\n");
  const UI& ui = s.ui();
  // Canvas units from one row's top to the next one's: the parent is 500 units tall.
  const float pitch = (ui.height + ui.dh) * 500.0f;

  struct Case {
    const char* what;
    float offset;
    int shown;  // an entry whose row is inside the viewport there
  } cases[] = {
      {"a third of the way down", pitch * 1700.0f, 1702},
      {"near the end", pitch * static_cast<float>(kNotes - 5), kNotes - 2},
      {"beyond the end", 1e6f, kNotes - 1},
      {"back at the top", 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.Run("scroll " + view + " " + std::to_string(c.offset) + "\n");
    const auto rows = s.Rows(kNotePar);
    EXPECT_LT(rows.size(), 100u);
    std::vector<int> entries;
    entries.reserve(rows.size());
    for (const auto& row : rows) entries.push_back(row == "Note1" ? 0 : RowIndex(row));
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
    EXPECT_EQ(entries.back(), kNotes - 1);
    ASSERT_NE(std::find(entries.begin(), entries.end(), c.shown), entries.end());

    const std::string row = std::string(kNotePar) + "/" + RowName(c.shown) + "Note1";
    EXPECT_EQ(ScreenRun::Label(*s.At(row + "/" + RowName(c.shown) + "Category/Text")),
              "A" + std::to_string(c.shown));
    const float top = ui.ymax - static_cast<float>(c.shown) * (ui.height + ui.dh);
    EXPECT_NEAR(s.At(row)->rect().anchorMax().y, top, 1e-3);
    EXPECT_NEAR(s.At(row)->rect().anchorMin().y, top - ui.height, 1e-3);
  }
  // The colour given before scrolling away, on a row made again since.
  EXPECT_EQ(
      s.At(std::string(kNotePar) + "/0003Note1/0003Color")->GetComponent<platform::Image>()->color,
      UI::SetColors(1));
}

}  // namespace
}  // namespace vn::test
