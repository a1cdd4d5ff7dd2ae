#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>
#include <nlohmann/json.hpp>

#include "app/App.h"
#include "notes/NotesTestSupport.h"
#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"
#include "platform/audio/FileMicrophone.h"
#include "platform/engine/InputField.h"
#include "platform/engine/ScrollRect.h"
#include "platform/engine/Text.h"
#include "player/CanvasLayout.h"
#include "player/SceneView.h"
#include "screen/RowName.h"

namespace vn::test {
namespace {

constexpr const char* kCatPar = "Main/Canvas/CatList/CatView/CatPar";
constexpr const char* kNotePar = "Main/Canvas/NotesList/NoteView/NotePar";
// The scrolling viewports around the two row parents.
constexpr const char* kCatView = "Main/Canvas/CatList/CatView";
constexpr const char* kNoteView = "Main/Canvas/NotesList/NoteView";
constexpr const char* kMainLabel = "Main/Canvas/TopButton/bgImage/btnMain/btnMaintxt";

// The notes screen of the real app on a scratch data folder, in the real window; with `file` the
// folder starts with that notes file, else it is a first launch.
class NotesWindow {
 public:
  explicit NotesWindow(std::vector<std::string> prefs = {}, QSize size = {540, 960},
                       const std::optional<NotesData>& file = std::nullopt)
      : app_(Options(dir_, file, std::move(prefs))) {
    // With no microphone the error window would cover the screen from the start.
    app_.UseMicrophone(
        std::make_shared<platform::FileMicrophone>("quiet", std::vector<float>{}, 16000));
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
    ClickAt(rect->center());
  }
  void ClickAt(QPointF point) {
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, point.toPoint());
    Frames(2);
  }
  // The window rectangle of a shown object (empty when it is not shown).
  QRectF RectOf(const std::string& path) {
    const QRectF* rect = view->layout().RectOf(At(path));
    EXPECT_NE(rect, nullptr) << path << " is not shown";
    return rect ? *rect : QRectF();
  }
  // Runs script lines with the window following every frame; returns what they printed.
  std::string Run(const std::string& script) {
    std::ostringstream out, err;
    auto runner = app_.MakeRunner(out);
    runner->SetFrameHook([this] { view->Refresh(); });
    std::istringstream in(script);
    EXPECT_EQ(runner->Run(in, err), 0) << err.str();
    return out.str();
  }
  float Offset(const std::string& viewport) {
    return At(viewport)->GetComponent<platform::ScrollRect>()->offset;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) view->Step(1.0f / 60.0f);
  }
  NotesData Saved() {
    app_.WaitForSaves();
    return ReadNotesXml(Bytes(dir_ / "SaveData.xml"));
  }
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
  static AppOptions Options(const TempDir& dir, const std::optional<NotesData>& file,
                            std::vector<std::string> prefs) {
    if (file) {
      Put(dir / "SaveData.xml", WriteNotesXml(*file));
      prefs.insert(prefs.begin(), "FIRST_RUN=1");  // not a first launch: the file is loaded
    }
    return AppOptions{dir.path(), {}, std::move(prefs)};
  }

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
    const std::string category((*(*w.Saved()._Cat)[row].name));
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

// The leftmost and rightmost columns in `area` where `image` is darker than the white of a row.
std::pair<int, int> Ink(const QImage& image, const QRect& area) {
  int left = area.right(), right = area.left();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (QColor(image.pixel(x, y)).lightness() < 160) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return {left, right};
}

TEST(NotesWindow, RowLabelsAndTheNoteTextStartWhereTheirScriptStarts) {
  struct Case {
    const char* text;
    bool rightToLeft;
  } cases[] = {{"Shopping", false}, {"קניות", true}, {"التسوق", true}};
  for (const auto& c : cases) {
    NotesData data;
    data._Cat = CategoryList({});
    auto notes = NoteList({});
    notes->push_back({0, 0, c.text, c.text});
    data._Cat->push_back({0, 0, c.text, notes});
    NotesWindow w({}, {540, 960}, data);
    const QRect label = w.RectOf(std::string(kCatPar) + "/Cat1/0000Category/Text").toRect();
    const auto [left, right] = Ink(w.view->grab().toImage(), label);
    ASSERT_LT(left, right) << c.text;
    if (c.rightToLeft) {
      EXPECT_GT(left, label.center().x()) << c.text;
      EXPECT_LT(label.right() - right, label.width() / 10) << c.text;
    } else {
      EXPECT_LT(right, label.center().x()) << c.text;
      EXPECT_LT(left - label.left(), label.width() / 10) << c.text;
    }
    // The note's own text field follows the same rule.
    w.Click(std::string(kCatPar) + "/Cat1/0000Category");
    w.Click(std::string(kNotePar) + "/Note1/0000Category");
    auto* field = w.At("Main/Canvas/Note/tmp_note")->GetComponent<platform::InputField>();
    const QWidget* editor = w.view->controls().EditorOf(field);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->layoutDirection() == Qt::RightToLeft, c.rightToLeft) << c.text;
  }
}

// 30 categories "Category 0" to "Category 29"; the first holds 30 notes, every other one two.
NotesData LongLists() {
  NotesData data;
  data._Cat = CategoryList({});
  for (int c = 0; c < 30; ++c) {
    auto notes = NoteList({});
    for (int n = 0; n < (c == 0 ? 30 : 2); ++n)
      notes->push_back({0, 0, "Note " + std::to_string(n), "text"});
    data._Cat->push_back({0, 0, "Category " + std::to_string(c), notes});
  }
  return data;
}

// The path of a category row, or with `part` ("Category", "Delete", …) of that part of it.
std::string CatRow(int index, const std::string& part = "") {
  const std::string row = std::string(kCatPar) + "/" + (index == 0 ? "" : RowName(index)) + "Cat1";
  return part.empty() ? row : row + "/" + RowName(index) + part;
}

constexpr const char* kMainButton = "Main/Canvas/TopButton/bgImage/btnMain";

// Turns the mouse wheel at `at` by `notches`; negative turns go down the list.
void Wheel(QWidget* view, QPointF at, int notches) {
  QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &event);
}

TEST(NotesWindowScrolling, TheWheelBringsTheLastRowIntoViewAndAClickOnItOpensIt) {
  NotesWindow w({}, {540, 960}, LongLists());
  const QRectF viewport = w.RectOf(kCatView);
  // Rows wholly outside the viewport are not drawn at all.
  EXPECT_EQ(w.view->layout().PlacedOf(w.At(CatRow(29, "Category"))), nullptr);
  // The row across the viewport's bottom edge is cut there: below the edge it takes no clicks.
  const QRectF cut = w.RectOf(CatRow(8, "Category"));
  const QPointF below(cut.center().x(), viewport.bottom() + 2);
  ASSERT_TRUE(cut.contains(below));
  w.ClickAt(below);
  EXPECT_TRUE(w.At("Main/Canvas/CatList")->activeSelf());

  Wheel(w.view.get(), viewport.center(), -50);
  EXPECT_TRUE(viewport.contains(w.RectOf(CatRow(29))));
  w.Click(CatRow(29, "Category"));
  EXPECT_TRUE(w.At("Main/Canvas/NotesList")->activeSelf());
  const platform::GameObject* sub = w.At("Main/Canvas/TopButton/bgImage")->GetChild(1);
  EXPECT_EQ(sub->Find("btnSubtxt")->GetComponent<platform::Text>()->text, "Category 29");
}

// A list of thousands of categories holds rows only around what it shows; a far turn of the
// wheel brings the rows there before the window draws, with no engine frame in between, and a
// press held across the scroll taps nothing when it is let go.
TEST(NotesWindowScrolling, AFarScrollDrawsTheRowsThereAtOnce) {
  NotesData data;
  data._Cat = CategoryList({});
  for (int c = 0; c < 5000; ++c)
    data._Cat->push_back({0, c % 5, "Category " + std::to_string(c), nullptr});
  NotesWindow w({}, {540, 960}, data);
  const QRectF viewport = w.RectOf(kCatView);
  // The category whose name button is at `y` in the window or, when `y` falls in the gap
  // between two rows, just above it; -1 for none.
  auto entryAt = [&](qreal y) {
    for (int above = 0; above < 40; above += 5) {
      const platform::GameObject* button =
          w.view->layout().ButtonAt({viewport.center().x(), y - above});
      if (!button || button->name().find("Category") == std::string::npos) continue;
      const int index = RowIndex(button->name());
      const auto* label = button->GetChild(0)->GetComponent<platform::Text>();
      EXPECT_EQ(label->text, "Category " + std::to_string(index));
      return index;
    }
    return -1;
  };
  const qreal top = viewport.top() + viewport.height() * 0.1;
  const qreal middle = viewport.center().y();
  const qreal bottom = viewport.bottom() - viewport.height() * 0.1;

  QTest::mousePress(w.view.get(), Qt::LeftButton, {},
                    QPointF(viewport.center().x(), middle).toPoint());
  Wheel(w.view.get(), viewport.center(), -2000);
  const int shown = entryAt(middle);
  EXPECT_GT(shown, 1000);
  EXPECT_LT(entryAt(top), shown);
  EXPECT_GT(entryAt(bottom), shown);
  EXPECT_LT(w.At(kCatPar)->childCount(), 100u);
  QTest::mouseRelease(w.view.get(), Qt::LeftButton, {},
                      QPointF(viewport.center().x(), middle).toPoint());
  w.Frames(2);
  EXPECT_TRUE(w.At("Main/Canvas/CatList")->activeSelf());

  // The rows there take clicks as any others.
  w.ClickAt({viewport.center().x(), middle});
  EXPECT_TRUE(w.At("Main/Canvas/NotesList")->activeSelf());
  const platform::GameObject* sub = w.At("Main/Canvas/TopButton/bgImage")->GetChild(1);
  EXPECT_EQ(sub->Find("btnSubtxt")->GetComponent<platform::Text>()->text,
            "Category " + std::to_string(shown));
}

TEST(NotesWindowScrolling, TheWheelScrollsTheListOnlyWhereTheListIsOnTop) {
  struct Case {
    const char* what;
    std::string over;  // the object whose middle the mouse is over
    qreal below;       // else this many pixels below its bottom edge
    bool editWindow;   // the edit window is open over the list
    bool scrolls;
  } cases[] = {
      {"a row", CatRow(2, "Category"), 0, false, true},
      {"the gap between two rows", CatRow(2), 6, false, true},
      {"the top bar", kMainButton, 0, false, false},
      {"the add button", "Main/Canvas/CatList/btn_add_cat", 0, false, false},
      {"a row behind the edit window's backdrop", CatRow(2, "Category"), 0, true, false},
  };
  for (const auto& c : cases) {
    NotesWindow w({}, {540, 960}, LongLists());
    if (c.editWindow) w.Click(CatRow(1, "Edit"));
    const QRectF over = w.RectOf(c.over);
    Wheel(w.view.get(),
          c.below != 0.0 ? QPointF(over.center().x(), over.bottom() + c.below) : over.center(), -1);
    EXPECT_EQ(w.Offset(kCatView) > 0, c.scrolls) << c.what;
  }
}

TEST(NotesWindowScrolling, APressDraggedAlongTheListScrollsItInsteadOfTapping) {
  struct Case {
    int moved;  // pixels up between the press and the release
    bool taps;
  } cases[] = {{0, true}, {6, true}, {200, false}};
  for (const auto& c : cases) {
    NotesWindow w({}, {540, 960}, LongLists());
    const QPoint press = w.RectOf(CatRow(3, "Category")).center().toPoint();
    const QPoint release = press - QPoint(0, c.moved);
    QTest::mousePress(w.view.get(), Qt::LeftButton, {}, press);
    QMouseEvent move(QEvent::MouseMove, release, w.view->mapToGlobal(release), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.view.get(), &move);
    // Released over the same row, which followed the pointer when the press scrolled.
    QTest::mouseRelease(w.view.get(), Qt::LeftButton, {}, release);
    w.Frames(2);
    EXPECT_EQ(w.At("Main/Canvas/NotesList")->activeSelf(), c.taps) << c.moved;
    EXPECT_NEAR(w.Offset(kCatView),
                c.taps ? 0.0 : static_cast<double>(c.moved) / w.view->layout().scale(), 0.01)
        << c.moved;
  }
}

TEST(NotesWindowScrolling, AListThatGetsShorterLeavesNoEmptySpaceAtItsEnd) {
  NotesWindow w({}, {540, 960}, LongLists());
  const QRectF viewport = w.RectOf(kCatView);
  const qreal margin = player::CanvasLayout::kContentMargin * w.view->layout().scale();
  // Scrolled far beyond the end, the window brings the list back to its end; the offset it keeps
  // is scene state.
  const auto dump = nlohmann::json::parse(
      w.Run(std::string("scroll ") + kCatView + " 100000\ndump " + kCatView + "\n"));
  EXPECT_EQ(dump["scroll"]["offset"].get<float>(), w.Offset(kCatView));
  EXPECT_GT(w.Offset(kCatView), 0.0f);
  for (int last = 29; last >= 26; --last) {
    EXPECT_NEAR(w.RectOf(CatRow(last)).bottom(), viewport.bottom() - margin, 1.0) << last;
    if (last > 26) w.Click(CatRow(last, "Delete"));
  }
  EXPECT_EQ(w.Saved()._Cat->size(), 27u);

  // A long notes list scrolled to its end, then a short one opened: it starts at the top.
  Wheel(w.view.get(), viewport.center(), 50);
  w.Click(CatRow(0, "Category"));
  Wheel(w.view.get(), w.RectOf(kNoteView).center(), -50);
  EXPECT_GT(w.Offset(kNoteView), 0.0f);
  w.Click(kMainButton);
  w.Click(CatRow(1, "Category"));
  EXPECT_EQ(w.ShownTitles(kNotePar), w.SavedTitles(1));
  EXPECT_EQ(w.Offset(kNoteView), 0.0f);
  EXPECT_NEAR(w.RectOf(std::string(kNotePar) + "/Note1").top(), w.RectOf(kNoteView).top(), 1.0);
}

TEST(NotesWindow, DeletingTheFirstRowLeavesNoSlotAtTheTopNowOrInLaterDrawings) {
  struct Case {
    const char* list;
    const char* open;  // clicked first, to show the list
    std::string parent, first, second, viewport;
    const char* redraw;  // clicked afterwards, to draw the list again
  } cases[] = {
      {"categories", nullptr, kCatPar, "Cat1", "0001Cat1", kCatView,
       "Main/Canvas/CatList/btn_add_cat"},
      {"notes", "Main/Canvas/CatList/CatView/CatPar/Cat1/0000Category", kNotePar, "Note1",
       "0001Note1", kNoteView, nullptr},
  };
  for (const auto& c : cases) {
    NotesWindow w({}, {540, 960}, LongLists());
    if (c.open) w.Click(c.open);
    const QRectF top = w.RectOf(c.parent + "/" + c.first);
    const QRectF next = w.RectOf(c.parent + "/" + c.second);
    const std::string secondTitle = w.ShownTitles(c.parent)[1];
    w.Click(c.parent + "/" + c.first + "/0000Delete");
    // The former second row is the template now, in the first place, and the rest follow it.
    EXPECT_EQ(w.ShownTitles(c.parent)[0], secondTitle) << c.list;
    EXPECT_NEAR(w.RectOf(c.parent + "/" + c.first).top(), top.top(), 1.0) << c.list;
    EXPECT_NEAR(w.RectOf(c.parent + "/" + c.second).top(), next.top(), 1.0) << c.list;
    // Drawn again (reopened, or after a new category), the list still starts at the top.
    if (c.redraw) {
      // The undo bar covers the add button until it goes, 8 s after the delete.
      w.Frames(8 * 60 + 2);
      w.Click(c.redraw);
      w.Click("Main/Canvas/wndCreateCat/EditPan/btnSave");
    } else {
      w.Click(kMainButton);
      w.Click(CatRow(0, "Category"));
    }
    EXPECT_NEAR(w.RectOf(c.parent + "/" + c.first).top(), top.top(), 1.0) << c.list;
    EXPECT_NEAR(w.RectOf(c.parent + "/" + c.second).top(), next.top(), 1.0) << c.list;
  }
}

TEST(NotesWindowScrolling, AClickOnTheTopBarOverAScrolledUpRowGoesToTheTopBar) {
  NotesWindow w({}, {540, 960}, LongLists());
  w.Click(CatRow(0, "Category"));
  const QPointF button = w.RectOf(kMainButton).center();
  // Scrolled until a row still drawn across the viewport's top edge reaches under the button.
  auto underTheButton = [&] {
    for (const auto& row : w.At(kNotePar)->children())
      if (const QRectF* rect = w.view->layout().RectOf(row->GetChild(0)))
        if (rect->contains(button)) return true;
    return false;
  };
  for (int offset = 0; offset < 1000 && !underTheButton(); offset += 4)
    w.Run(std::string("scroll ") + kNoteView + " " + std::to_string(offset) + "\n");
  ASSERT_TRUE(underTheButton());
  w.ClickAt(button);
  EXPECT_TRUE(w.At("Main/Canvas/CatList")->activeSelf());
  EXPECT_FALSE(w.At("Main/Canvas/Note")->activeSelf());
}

TEST(NotesWindowScrolling, RowsAreDrawnOnlyInsideTheListViewport) {
  NotesWindow w({}, {540, 960}, LongLists());
  const QRectF viewport = w.RectOf(kCatView);
  // The card across the bottom edge shows above the edge; below it is the plain background, as
  // at the window's left edge where no row reaches.
  const int x = static_cast<int>(w.RectOf(CatRow(8, "Category")).center().x());
  const QImage frame = w.view->grab().toImage();
  EXPECT_EQ(QColor(frame.pixel(x, static_cast<int>(viewport.bottom()) - 3)), QColor(Qt::white));
  const int below = static_cast<int>(viewport.bottom()) + 2;
  EXPECT_EQ(frame.pixel(x, below), frame.pixel(2, below));
  // Rows scrolled up past the top edge leave the top bar as it was.
  Wheel(w.view.get(), viewport.center(), -3);
  const QImage scrolled = w.view->grab().toImage();
  EXPECT_NE(frame, scrolled);
  EXPECT_FALSE(DiffersIn(frame, scrolled, w.RectOf("Main/Canvas/TopButton").toRect()));
}

// The lines of a plain-text editor that show at least in part, where they are in its viewport:
// from the top of a line's cursor, one line high. (Lines further away are only estimated until
// they come into view.)
std::vector<QRectF> ShownLines(const QPlainTextEdit& edit) {
  std::vector<QRectF> lines;
  const int height = edit.viewport()->height();
  for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    for (int i = 0; layout && i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      QTextCursor at(block);
      at.setPosition(block.position() + line.textStart());
      const QRect cursor = edit.cursorRect(at);
      const QRectF shown(cursor.left(), cursor.top(), line.naturalTextWidth(), line.height());
      if (shown.bottom() > 0 && shown.top() < height) lines.push_back(shown);
    }
  }
  return lines;
}

// The widest laid-out line of an editor, in pixels.
qreal WidestLine(const QPlainTextEdit& edit) {
  qreal widest = 0;
  for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next())
    for (int i = 0; block.layout() && i < block.layout()->lineCount(); ++i)
      widest = std::max(widest, block.layout()->lineAt(i).naturalTextWidth());
  return widest;
}

// The bounding box of the pixels darker than the panel's white inside `area`.
QRect DarkIn(const QImage& image, const QRect& area) {
  QRect dark;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(image.pixel(x, y)) < 240) dark |= QRect(x, y, 1, 1);
  return dark;
}

// A note far longer than its panel, with a word longer than any line, read at the sizes a phone
// and a desktop give the window: the text breaks the long word and stays inside its panel's width,
// moves only up and down, under a slim indicator on a clear track, and shows whole lines only.
TEST(NotesWindow, ALongNoteWrapsItsWordsAndScrollsOnlyUpAndDownByWholeLines) {
  const std::string paragraph =
      "Shopping list for the weekend: apples, pears, "
      "Donaudampfschifffahrtsgesellschaftskapitänsmützenhalterungsschraubenzieherkasten, bread, "
      "cheese and milk. Call the dentist about Tuesday.\n";
  std::string text;
  for (int i = 0; i < 12; ++i) text += paragraph;
  NotesData data;
  data._Cat = CategoryList({});
  auto notes = NoteList({});
  notes->push_back({0, 0, "Long", text});
  data._Cat->push_back({0, 0, "Lists", notes});

  for (QSize size : {QSize(360, 640), QSize(540, 960), QSize(1080, 1920), QSize(1280, 800)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    NotesWindow w({}, size, data);
    w.Click(std::string(kCatPar) + "/Cat1/0000Category");
    w.Click(std::string(kNotePar) + "/Note1/0000Category");
    auto* field = w.At("Main/Canvas/Note/tmp_note")->GetComponent<platform::InputField>();
    auto* edit = qobject_cast<QPlainTextEdit*>(w.view->controls().EditorOf(field));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    const QWidget* viewport = edit->viewport();
    const QRect panel = w.RectOf("Main/Canvas/Note/tmp_note").toRect();

    // Every line, the long word's pieces included, fits the text area, which lies in the panel.
    EXPECT_LE(WidestLine(*edit), viewport->width());
    const QRect area(viewport->mapTo(w.view.get(), QPoint()), viewport->size());
    EXPECT_TRUE(panel.contains(area)) << "text area outside its panel";
    EXPECT_FALSE(edit->horizontalScrollBar()->isVisible());

    // The indicator: shown, since the note is longer than the panel, a slim handle on a clear
    // track.
    const QScrollBar* bar = edit->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QRect track(bar->mapTo(w.view.get(), QPoint()), bar->size());
    const QRect handle = DarkIn(w.view->grab().toImage(), track);
    ASSERT_FALSE(handle.isEmpty());
    EXPECT_LE(handle.width(), 8);
    EXPECT_LT(handle.bottom(), track.center().y());
    const QImage shown = w.view->grab().toImage();
    for (int y = track.center().y(); y < track.bottom() - track.height() / 8; y += 3)
      for (int x = handle.left(); x <= handle.right(); ++x)
        ASSERT_GE(qGray(shown.pixel(x, y)), 248) << "track at " << x << "," << y;

    // A sideways turn of the wheel moves no line.
    const std::vector<QRectF> before = ShownLines(*edit);
    const QPointF middle = QRectF(viewport->rect()).center();
    QWheelEvent sideways(middle, viewport->mapToGlobal(middle), QPoint(), QPoint(-240, 0),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit->viewport(), &sideways);
    w.Frames(1);
    EXPECT_EQ(ShownLines(*edit), before);

    // Read down to the end, a notch at a time: no line is ever cut by the text area's edges. (A
    // line's box reaches a pixel into the next one, whose glyphs never reach that far.)
    int previous = -1;
    for (int notch = 0; notch < 200 && bar->value() != previous; ++notch) {
      for (const QRectF& line : ShownLines(*edit)) {
        const qreal height = viewport->height();
        constexpr qreal kSlack = 2;
        const bool whole = line.top() >= 0 && line.bottom() <= height + kSlack;
        const bool unseen = line.bottom() <= kSlack;
        ASSERT_TRUE(whole || unseen)
            << "line at " << line.top() << ".." << line.bottom() << " in a text area " << height
            << " high, scrolled to " << bar->value();
      }
      previous = bar->value();
      QWheelEvent down(middle, viewport->mapToGlobal(middle), QPoint(), QPoint(0, -120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(edit->viewport(), &down);
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 0);
    // At the end the handle sits at the bottom, still on the panel's white, clear of its rounded
    // corner: beside it is the panel, not the page behind it.
    w.Frames(1);
    const QImage end = w.view->grab().toImage();
    const QRect last = DarkIn(end, track);
    ASSERT_FALSE(last.isEmpty());
    EXPECT_GT(last.top(), track.center().y());
    for (int y = last.top(); y <= last.bottom(); ++y)
      ASSERT_GE(qGray(end.pixel(last.right() + 2, y)), 248) << "beside the handle at " << y;
  }
}

}  // namespace
}  // namespace vn::test
