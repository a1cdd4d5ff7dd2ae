#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "app/App.h"
#include "notes/NotesTestSupport.h"
#include "notes/NotesXmlReader.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Text.h"
#include "player/SceneView.h"

namespace vn::test {
namespace {

constexpr const char* kCatPar = "Main/Canvas/CatList/CatPar";
constexpr const char* kNotePar = "Main/Canvas/NotesList/NotePar";
constexpr const char* kMainLabel = "Main/Canvas/TopButton/bgImage/btnMain/btnMaintxt";

// The notes screen of the real app on a scratch data folder, in the real window.
class NotesWindow {
 public:
  explicit NotesWindow(std::vector<std::string> prefs = {}, QSize size = {540, 960})
      : app_(AppOptions{dir_.path(), {}, std::move(prefs)}) {
    app_.Start("31-05-18");
    view = std::make_unique<player::SceneView>(app_.engine(), app_.options().assetsDir);
    view->resize(size);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->Refresh();
  }

  platform::GameObject* At(const std::string& path) {
    platform::GameObject* object = app_.engine().FindPath(path);
    EXPECT_NE(object, nullptr) << path;
    return object;
  }
  void Click(const std::string& path) {
    const QRectF* rect = view->layout().RectOf(At(path));
    ASSERT_NE(rect, nullptr) << path << " is not shown";
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, rect->center().toPoint());
    Frames(2);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) view->Step(1.0f / 60.0f);
  }
  NotesData Saved() const { return ReadNotesXml(Bytes(dir_ / "SaveData.xml")); }
  // The labels of the shown rows of a list.
  std::vector<std::string> ShownTitles(const std::string& parent) {
    std::vector<std::string> titles;
    for (const auto& row : At(parent)->children())
      if (row->activeInHierarchy())
        titles.push_back(row->GetChild(0)->GetChild(0)->GetComponent<platform::Text>()->text);
    return titles;
  }
  std::vector<std::string> SavedTitles(size_t category) {
    std::vector<std::string> titles;
    const NotesData data = Saved();
    const auto& notes = (*data._Cat)[category]._Note;
    if (notes)
      for (const auto& n : *notes) titles.push_back(n.shorttext.value_or(""));
    return titles;
  }

  std::unique_ptr<player::SceneView> view;

 private:
  TempDir dir_;
  App app_;
};

// Types any text, one key event per character, as a keyboard layout for the script would.
void Type(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

TEST(NotesWindow, AClickOnACategoryRowOpensItsNotesList) {
  for (size_t row = 0; row < 2; ++row) {
    NotesWindow w;
    const std::string name = row == 0 ? "Cat1" : "0001Cat1";
    const std::string button = row == 0 ? "0000Category" : "0001Category";
    w.Click(std::string(kCatPar) + "/" + name + "/" + button);
    EXPECT_TRUE(w.At("Main/Canvas/NotesList")->activeSelf()) << name;
    EXPECT_FALSE(w.At("Main/Canvas/CatList")->activeSelf()) << name;
    EXPECT_EQ(w.ShownTitles(kNotePar), w.SavedTitles(row)) << name;
    const std::string category = *(*w.Saved()._Cat)[row].name;
    // The sub button is named after the open row, so its label is found by position.
    const platform::GameObject* sub = w.At("Main/Canvas/TopButton/bgImage")->GetChild(1);
    EXPECT_EQ(sub->Find("btnSubtxt")->GetComponent<platform::Text>()->text, category) << name;
  }
}

TEST(NotesWindow, TypingIntoTheNoteTextChangesTheSavedFile) {
  NotesWindow w;
  w.Click(std::string(kCatPar) + "/Cat1/0000Category");
  w.Click(std::string(kNotePar) + "/Note1/0000Category");
  auto* field = w.At("Main/Canvas/Note/tmp_note")->GetComponent<platform::InputField>();
  const std::string before = field->text();
  ASSERT_FALSE(before.empty());
  auto* edit = qobject_cast<QPlainTextEdit*>(w.view->controls().EditorOf(field));
  ASSERT_NE(edit, nullptr);
  ASSERT_FALSE(edit->isHidden());
  EXPECT_EQ(edit->toPlainText().toStdString(), before);

  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Return);
  Type(edit, QString::fromUtf8("Buy milk, Молоко."));
  w.Frames(1);
  const NotesData saved = w.Saved();
  EXPECT_EQ((*(*saved._Cat)[0]._Note)[0].fulltext, before + "\nBuy milk, Молоко.");
}

TEST(NotesWindow, TheEditWindowRenamesACategory) {
  NotesWindow w;
  w.Click(std::string(kCatPar) + "/0001Cat1/0001Edit");
  auto* field =
      w.At("Main/Canvas/wndEdit/EditPan/TMPInputField")->GetComponent<platform::InputField>();
  auto* line = qobject_cast<QLineEdit*>(w.view->controls().EditorOf(field));
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->isHidden());
  EXPECT_EQ(line->text().toStdString(), *(*w.Saved()._Cat)[1].name);
  // The rows behind the window's dimmed backdrop take no clicks.
  w.Click(std::string(kCatPar) + "/Cat1/0000Delete");
  EXPECT_EQ(w.Saved()._Cat->size(), 2u);

  line->setFocus();
  line->selectAll();
  QTest::keyClicks(line, "Ideas");
  w.Frames(1);
  w.Click("Main/Canvas/wndEdit/EditPan/btnSave");
  EXPECT_FALSE(w.At("Main/Canvas/wndEdit")->activeSelf());
  EXPECT_EQ(*(*w.Saved()._Cat)[1].name, "Ideas");
  EXPECT_EQ(w.ShownTitles(kCatPar)[1], "Ideas");
}

TEST(NotesWindow, AResizeKeepsTheRowsInsideTheWindowAndUnderTheMouse) {
  NotesWindow w;
  for (QSize size : {QSize(960, 540), QSize(360, 640), QSize(1080, 1920)}) {
    w.view->resize(size);
    QTest::qWait(0);
    const QRectF window = QRectF(QPointF(), QSizeF(size)).adjusted(-0.5, -0.5, 0.5, 0.5);
    for (const auto& placed : w.view->layout().placed())
      EXPECT_TRUE(window.contains(placed.rect))
          << placed.object->name() << " outside " << size.width() << "x" << size.height();
    // Turned to landscape, the fixed-size button must not slide over the rows.
    const QRectF add = *w.view->layout().RectOf(w.At("Main/Canvas/CatList/btn_add_cat"));
    for (const auto& row : w.At(kCatPar)->children())
      EXPECT_FALSE(w.view->layout().RectOf(row.get())->intersects(add))
          << row->name() << " under the add button in " << size.width() << "x" << size.height();
  }
  w.Click(std::string(kCatPar) + "/0001Cat1/0001Category");
  EXPECT_EQ(w.ShownTitles(kNotePar), w.SavedTitles(1));
}

bool DiffersIn(const QImage& a, const QImage& b, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return true;
  return false;
}

TEST(NotesWindow, DrawsTheLabelsOfTheCurrentLanguage) {
  struct Case {
    const char* language;
    const char* label;
  } cases[] = {
      {"LANGUAGE=2", "Categories"}, {"LANGUAGE=1", "Категории"}, {"LANGUAGE=8", "الفئات"},
      {"LANGUAGE=13", "分类"},      {"LANGUAGE=16", "श्रेणियाँ"},   {"LANGUAGE=27", "カテゴリー"},
      {"LANGUAGE=39", "หมวดหมู่"},
  };
  for (const auto& c : cases) {
    NotesWindow w({c.language});
    auto* label = w.At(kMainLabel)->GetComponent<platform::Text>();
    EXPECT_EQ(label->text, c.label) << c.language;
    const QImage drawn = w.view->grab().toImage();
    label->text.clear();
    w.view->Refresh();
    const QImage blank = w.view->grab().toImage();
    EXPECT_TRUE(DiffersIn(drawn, blank, w.view->layout().RectOf(w.At(kMainLabel))->toRect()))
        << c.language;
  }
}

}  // namespace
}  // namespace vn::test
