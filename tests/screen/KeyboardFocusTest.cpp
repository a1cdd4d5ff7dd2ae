#include <gtest/gtest.h>

#include "ScreenTestSupport.h"
#include "platform/engine/Image.h"
#include "platform/engine/ScrollRect.h"

namespace vn::test {
namespace {

using Strings = std::vector<std::string>;

constexpr const char* kBar = "Main/Canvas/TopButton/bgImage/";

// The path of the focused control after each key, with the screen's common prefix cut off.
Strings Walk(ScreenRun& s, const std::string& key, int presses) {
  Strings seen;
  for (int i = 0; i < presses; ++i) {
    std::string path = s.Run("key " + key + "\nfocus");
    path.pop_back();
    if (path.rfind("Main/Canvas/", 0) == 0) path = path.substr(12);
    seen.push_back(path);
  }
  return seen;
}

std::string Focused(ScreenRun& s) {
  std::string path = s.Run("focus");
  path.pop_back();
  return path;
}

TEST(KeyboardFocus, TabVisitsTheCategoryListInReadingOrderAndWraps) {
  ScreenRun s(Records({1, 0}));
  const Strings row0 = {
      "CatList/CatView/CatPar/Cat1/0000Color", "CatList/CatView/CatPar/Cat1/0000Category",
      "CatList/CatView/CatPar/Cat1/0000Edit", "CatList/CatView/CatPar/Cat1/0000Delete"};
  Strings expected = {"TopButton/bgImage/btnMain", "TopButton/bgImage/btnSearch",
                      "TopButton/bgImage/btnSettings"};
  expected.insert(expected.end(), row0.begin(), row0.end());
  for (const char* part : {"0001Color", "0001Category", "0001Edit", "0001Delete"})
    expected.push_back(std::string("CatList/CatView/CatPar/0001Cat1/") + part);
  expected.push_back("CatList/btn_add_cat");
  expected.push_back(expected.front());  // round again
  EXPECT_EQ(Walk(s, "tab", static_cast<int>(expected.size())), expected);

  // Backwards from the first control reaches the last one.
  EXPECT_EQ(Walk(s, "shift+tab", 1), Strings{"CatList/btn_add_cat"});
}

TEST(KeyboardFocus, DumpMarksTheFocusedControlOnly) {
  ScreenRun s(Records({1}));
  EXPECT_EQ(Focused(s), "none");
  EXPECT_EQ(s.Run("dump").find("\"focused\""), std::string::npos);
  s.Run("key tab");
  const auto bar = s.Dump(std::string(kBar) + "btnMain");
  EXPECT_EQ(bar["focused"], true);
  const std::string scene = s.Run("dump");
  EXPECT_EQ(scene.find("\"focused\":true"), scene.rfind("\"focused\":true"));
}

TEST(KeyboardFocus, EnterAndSpaceTapTheFocusedControlAsAClickDoes) {
  ScreenRun s(Records({2, 3}));
  // Past the bar to the first row's swatch, then down a row in the same column.
  s.Run("key tab\nkey tab\nkey tab\nkey tab\nkey down");
  EXPECT_EQ(Focused(s), std::string(kCatPar) + "/0001Cat1/0001Color");
  // Space on the swatch cycles its colour; the focus stays on the patched row, so twice is two.
  s.Run("key space\nkey space");
  EXPECT_EQ(s.Saved()._Cat->at(1).color, 2);
  EXPECT_EQ(Focused(s), std::string(kCatPar) + "/0001Cat1/0001Color");
  s.Run("key tab\nkey enter");
  EXPECT_EQ(s.ui().state, State::notes);
  EXPECT_EQ(s.ui().cat_index, 1);
  EXPECT_EQ(s.Labels(kNotePar), (Strings{"B0", "B1", "B2"}));
  // The opened list has nothing focused yet; Tab starts at the top again.
  EXPECT_EQ(Focused(s), "none");
  EXPECT_EQ(Walk(s, "tab", 1), Strings{"TopButton/bgImage/btnMain"});
}

TEST(KeyboardFocus, AnOpenWindowKeepsTheFocusAndGivesItBackWhenItCloses) {
  ScreenRun s(Records({1}));
  s.Run("key tab\nkey tab\nkey tab\nkey tab\nkey tab\nkey tab");
  ASSERT_EQ(Focused(s), std::string(kCatPar) + "/Cat1/0000Edit");
  s.Run("key enter");  // the row's rename window
  ASSERT_TRUE(s.At("Main/Canvas/wndEdit")->activeSelf());
  const Strings inside = {"wndEdit/EditPan/TMPInputField", "wndEdit/EditPan/btnCancel",
                          "wndEdit/EditPan/btnSave", "wndEdit/EditPan/TMPInputField"};
  EXPECT_EQ(Walk(s, "tab", 4), inside);
  EXPECT_EQ(Walk(s, "shift+tab", 1), Strings{"wndEdit/EditPan/btnSave"});
  // The list's keys do not reach below the window either.
  EXPECT_EQ(Walk(s, "up", 1), Strings{"wndEdit/EditPan/TMPInputField"});
  s.Run("key tab\nkey enter");  // cancel
  EXPECT_FALSE(s.At("Main/Canvas/wndEdit")->activeSelf());
  EXPECT_EQ(Focused(s), std::string(kCatPar) + "/Cat1/0000Edit");
}

TEST(KeyboardFocus, ARightToLeftInterfaceMirrorsEachLine) {
  ScreenRun s(Records({1}), {"LANGUAGE=8"});
  const Strings expected = {"TopButton/bgImage/btnSettings",
                            "TopButton/bgImage/btnSearch",
                            "TopButton/bgImage/btnMain",
                            "CatList/CatView/CatPar/Cat1/0000Delete",
                            "CatList/CatView/CatPar/Cat1/0000Edit",
                            "CatList/CatView/CatPar/Cat1/0000Category",
                            "CatList/CatView/CatPar/Cat1/0000Color"};
  EXPECT_EQ(Walk(s, "tab", static_cast<int>(expected.size())), expected);
}

TEST(KeyboardFocus, UpDownAndHomeEndWalkALongListAndScrollItIntoView) {
  ScreenRun s(Records(std::vector<int>(40, 0)));
  auto& scroll = *s.At("Main/Canvas/CatList/CatView")->GetComponent<platform::ScrollRect>();
  s.Run("key down");  // nothing focused: the list's first row
  EXPECT_EQ(Focused(s), std::string(kCatPar) + "/Cat1/0000Color");
  for (int i = 0; i < 25; ++i) s.Run("key down");
  EXPECT_EQ(Focused(s), std::string(kCatPar) + "/0025Cat1/0025Color");
  EXPECT_GT(scroll.offset, 0.0f);
  s.Run("key up");
  EXPECT_EQ(Focused(s), std::string(kCatPar) + "/0024Cat1/0024Color");
  s.Run("key home");
  EXPECT_EQ(Focused(s), std::string(kCatPar) + "/Cat1/0000Color");
  EXPECT_EQ(scroll.offset, 0.0f);
  s.Run("key pagedown");
  EXPECT_GT(scroll.offset, 0.0f);
  EXPECT_NE(Focused(s), std::string(kCatPar) + "/Cat1/0000Color");
  s.Run("key pageup");
  EXPECT_EQ(scroll.offset, 0.0f);
}

TEST(KeyboardFocus, ShortcutsOpenTheRecordingWindowSearchAndTheExitWindow) {
  ScreenRun s(Records({1}));
  auto shown = [&](const char* path) { return s.At(path)->activeInHierarchy(); };
  // No "Add note" in the category list: nothing opens.
  s.Run("key ctrl+n");
  EXPECT_FALSE(shown("Main/Canvas/Msg/wndSucc"));
  s.Run("tap 0000Category\nkey ctrl+n");
  EXPECT_TRUE(shown("Main/Canvas/Msg/wndSucc"));
  EXPECT_EQ(Focused(s), "none");  // the button is under the window now
  s.Run("key escape\nwait 0.4\nkey escape\nwait 0.4\nkey ctrl+f");
  EXPECT_TRUE(shown("Main/Canvas/Search"));
  s.Run("key escape\nwait 0.4\nkey ctrl+q");
  EXPECT_TRUE(shown("Main/Canvas/wndExit"));
  // Its question is a text that cannot be edited: only its two buttons take the focus.
  EXPECT_EQ(Walk(s, "tab", 3), (Strings{"wndExit/EditPan/btnCancel", "wndExit/EditPan/btnSave",
                                        "wndExit/EditPan/btnCancel"}));
}

}  // namespace
}  // namespace vn::test
