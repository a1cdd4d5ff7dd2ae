#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Text.h"

namespace vn::test {
namespace {

// The text of the first object of that name, shown or not.
std::string TextOf(const platform::Engine& engine, const std::string& name) {
  std::string text = "<missing>";
  engine.ForEachObject([&](platform::GameObject& o) {
    if (o.name() != name) return true;
    if (auto* label = o.GetComponent<platform::Text>()) text = label->text;
    return false;
  });
  return text;
}

// A language without texts of its own shows the English (United Kingdom) labels on the notes
// screen, whether the command line set it or the store already held it.
TEST(InterfaceLanguage, ALanguageWithoutTextsShowsTheEnglishLabels) {
  struct Label {
    const char* object;
    const char* text;
  };
  const Label kEnglish[] = {
      {"btnMaintxt", "Categories"},   {"btn_add_cat_txt1", "Add category"},
      {"btn_add_note1", "Add note"},  {"btnUndo_txt", "Undo"},
      {"btnRetrySave_txt", "Retry"},  {"btn_send_again_txt", "Send again"},
      {"btnCloseTrash_txt", "Close"}, {"handsfree_txt", "Hands-free"},
  };
  for (int language : {6, 7, 22, 41}) {
    TempDir dir;
    const std::string pref = "LANGUAGE=" + std::to_string(language);
    {
      AppRun first(dir.path(), {pref});
      for (const Label& l : kEnglish)
        EXPECT_EQ(TextOf(first.app.engine(), l.object), l.text) << pref << " " << l.object;
    }
    // A later launch: the stored language, through the start scene as the program starts.
    AppRun later(dir.path(), {}, "start");
    later.Run("frames 30\n");
    for (const Label& l : kEnglish)
      EXPECT_EQ(TextOf(later.app.engine(), l.object), l.text)
          << "stored " << pref << " " << l.object;
  }
}

}  // namespace
}  // namespace vn::test
