/*
 * Drives the search screen of the whole app as a user would, with mouse and keyboard in the real
 * window. SearchWindow writes a notes file, starts the app on it and shows its window; each click
 * is followed by frames so that the scene can react before the test looks. The test types a query,
 * compares the titles of the visible result rows, opens a result and comes back with Escape to
 * find the query kept.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>

#include "AppWindowSupport.h"
#include "app/App.h"
#include "notes/NotesTestSupport.h"
#include "notes/NotesXmlWriter.h"
#include "platform/audio/FileMicrophone.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Text.h"
#include "player/CanvasLayout.h"
#include "player/NativeControls.h"
#include "player/SceneView.h"
#include "screen/UI.h"

namespace vn::test {
namespace {

constexpr const char* kSearchPar = "Main/Canvas/Search/SearchView/SearchPar";

// The word typed by the test stands in one note of each category, once in capitals and once in
// small letters, so a hit in both shows that the search ignores case and crosses categories. Only
// the second note also holds "office".
NotesData Seed() {
  auto note = [](const char* title, const char* text) {
    Notes n;
    n.shorttext = title;
    n.fulltext = text;
    return n;
  };
  NotesData data;
  data._Cat = CategoryList({});
  data._Cat->push_back(
      {0, 1, "Дом",
       NoteList({note("Покупки", "купить МОЛОКО и хлеб"), note("Звонки", "позвонить маме")})});
  data._Cat->push_back({0, 2, "Work", NoteList({note("Milk", "молоко for the office")})});
  return data;
}

// The notes screen of the real app in the real window, on a file of a few notes.
class SearchWindow {
 public:
  SearchWindow() : app_(Options(dir_)) {
    app_.UseMicrophone(QuietMicrophone());
    app_.Start("31-05-18");
    view = ShowAppWindow(app_);
    view->Refresh();
  }
  platform::Engine& engine() { return app_.engine(); }
  void Click(const std::string& path) {
    const QRectF* rect = view->layout().RectOf(engine().FindPath(path));
    ASSERT_NE(rect, nullptr) << path << " is not shown";
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, rect->center().toPoint());
    Frames(2);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) view->Step(1.0f / 60.0f);
  }
  // Rows that are inactive are skipped, so only visible results count. The title is the Text on
  // the first child of a row's first child.
  std::vector<std::string> ShownTitles() {
    std::vector<std::string> titles;
    for (const auto& row : engine().FindPath(kSearchPar)->children())
      if (row->activeInHierarchy())
        titles.push_back(row->GetChild(0)->GetChild(0)->GetComponent<platform::Text>()->text);
    return titles;
  }

  std::unique_ptr<player::SceneView> view;

 private:
  // Called while app_ is being constructed: the notes file has to be there before the app starts,
  // and dir_ is declared first so that the folder already exists.
  static AppOptions Options(const TempDir& dir) {
    Put(dir / "SaveData.xml", WriteNotesXml(Seed()));
    return AppOptions{dir.path(), {}, {"FIRST_RUN=1", "LANGUAGE=2"}};
  }
  TempDir dir_;
  App app_;
};

TEST(SearchWindow, TypingIntoTheFieldFiltersAndAResultOpensItsNote) {
  SearchWindow w;
  w.Click("Main/Canvas/TopButton/bgImage/btnSearch");
  auto* field =
      w.engine().FindPath("Main/Canvas/Search/SearchField")->GetComponent<platform::InputField>();
  auto* line = qobject_cast<QLineEdit*>(w.view->controls().EditorOf(field));
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->isHidden());
  EXPECT_EQ(line->placeholderText().toStdString(), "Find in your notes");

  EXPECT_EQ(w.view->focusWidget(), line) << "the field opens with the keyboard";
  EXPECT_FALSE(field->focusWanted);
  // Text of another script arrives as an input method commits it.
  line->insert(QString::fromUtf8("Молоко"));
  w.Frames(2);
  EXPECT_EQ(w.ShownTitles(), (std::vector<std::string>{"Покупки", "Milk"}));
  // The query is now "Молоко office". The note says "молоко for the office", so it is found only
  // if the words are looked for separately and not as one phrase.
  QTest::keyClicks(line, " office");
  w.Frames(2);
  EXPECT_EQ(w.ShownTitles(), (std::vector<std::string>{"Milk"}));

  w.Click(std::string(kSearchPar) + "/Result1/0000Result");
  EXPECT_EQ(w.engine().FindObjectOfType<UI>()->state, State::note);
  // Categories count from 0, so 1 is Work, the category of the remaining result.
  EXPECT_EQ(w.engine().FindObjectOfType<UI>()->cat_index, 1);
  QTest::keyClick(w.view.get(), Qt::Key_Escape);
  w.Frames(20);
  EXPECT_TRUE(w.engine().FindPath("Main/Canvas/Search")->activeInHierarchy());
  // The field is shown again with the query kept.
  line = qobject_cast<QLineEdit*>(w.view->controls().EditorOf(field));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text().toStdString(), "Молоко office");
  EXPECT_EQ(w.ShownTitles(), (std::vector<std::string>{"Milk"}));
}

}  // namespace
}  // namespace vn::test
