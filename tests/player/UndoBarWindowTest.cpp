/*
 * Checks the bar that offers to undo a deletion, in the real window of the whole app. Window
 * writes a file of three categories, starts the app on it and turns object paths into window
 * rectangles for mouse clicks. A missing rectangle is how the tests see that the bar is hidden,
 * and the bytes of the saved file show whether an undo restored everything. Time passes only by
 * stepping frames of a sixtieth of a second.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QTest>

#include "AppWindowSupport.h"
#include "app/App.h"
#include "notes/NotesTestSupport.h"
#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"
#include "platform/audio/FileMicrophone.h"
#include "platform/engine/Text.h"
#include "player/CanvasLayout.h"
#include "player/SceneView.h"

namespace vn::test {
namespace {

constexpr const char* kBar = "Main/Canvas/UndoBar";
constexpr const char* kCatView = "Main/Canvas/CatList/CatView";

// Covers three shapes of category: one with a note, one with an empty list and one with no list at
// all.
NotesData ThreeCategories() {
  NotesData data;
  data._Cat = CategoryList({{0, 1, "Shopping", NoteList({{0, 0, "milk", "and bread"}})},
                            {0, 2, "Work", NoteList({})},
                            {0, 3, "Home", nullptr}});
  return data;
}

// The notes screen of the real app in the real window, on a folder that starts with a notes file.
class Window {
 public:
  Window() : app_(Options(dir_)) {
    app_.UseMicrophone(QuietMicrophone());
    app_.Start("31-05-18");
    view = ShowAppWindow(app_);
    view->Refresh();
  }
  platform::GameObject* At(const std::string& path) { return app_.engine().FindPath(path); }
  // The window rectangle of a shown object, or null.
  const QRectF* RectOf(const std::string& path) { return view->layout().RectOf(At(path)); }
  void Click(const std::string& path) {
    const QRectF* rect = RectOf(path);
    ASSERT_NE(rect, nullptr) << path << " is not shown";
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, rect->center().toPoint());
    Frames(2);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) view->Step(1.0f / 60.0f);
  }
  // Saves may still be under way after a click, so they are waited for before the file is read.
  std::string Bytes() {
    app_.WaitForSaves();
    return vn::test::Bytes(dir_ / "SaveData.xml");
  }

  std::unique_ptr<player::SceneView> view;

 private:
  static AppOptions Options(const TempDir& dir) {
    Put(dir / "SaveData.xml", WriteNotesXml(ThreeCategories()));
    return AppOptions{dir.path(), {}, {"FIRST_RUN=1"}};
  }

  // Declared before app_, because Options writes the notes file into it while app_ is being
  // constructed; it is also destroyed after the app.
  TempDir dir_;
  App app_;
};

TEST(UndoBarWindow, ClickedDeleteShowsTheBarBelowTheListAndItsUndoBringsTheRowBack) {
  Window w;
  const std::string before = w.Bytes();
  w.Click("Main/Canvas/CatList/CatView/CatPar/0001Cat1/0001Delete");
  const QRectF* bar = w.RectOf(kBar);
  ASSERT_NE(bar, nullptr);
  // At the bottom of the screen, clear of the list's rows, drawn in its own colour.
  const QRectF list = *w.RectOf(kCatView);
  // One pixel of overlap is allowed for rounding.
  EXPECT_GE(bar->top(), list.bottom() - 1.0);
  EXPECT_LE(bar->bottom(), w.view->height());
  const QImage shot = w.view->grab().toImage();
  // The pixel lies 8 in from the bar's top left corner, so that it shows the background and not
  // the edge.
  const QColor middle = shot.pixelColor(bar->adjusted(8, 8, -8, -8).topLeft().toPoint());
  EXPECT_LT(middle.lightness(), 80) << middle.name().toStdString();
  EXPECT_EQ(w.At("Main/Canvas/UndoBar/txt_undo")->GetComponent<platform::Text>()->text,
            "Category \"Work\" deleted");

  w.Click("Main/Canvas/UndoBar/btnUndo");
  EXPECT_EQ(w.RectOf(kBar), nullptr);
  EXPECT_EQ(w.Bytes(), before);
  // Rows are numbered from 0, so this third row shows that the list is back to three.
  EXPECT_NE(w.RectOf("Main/Canvas/CatList/CatView/CatPar/0002Cat1"), nullptr);
}

TEST(UndoBarWindow, TheBarLeavesAfterEightSecondsAndEscapeHidesIt) {
  Window w;
  w.Click("Main/Canvas/CatList/CatView/CatPar/0002Cat1/0002Delete");
  // With the two frames of the click this makes 422 frames, about 7.03 seconds; the 65 below bring
  // it to 487, just past the 480 frames of eight seconds.
  w.Frames(7 * 60);
  EXPECT_NE(w.RectOf(kBar), nullptr);
  w.Frames(60 + 5);
  EXPECT_EQ(w.RectOf(kBar), nullptr);

  w.Click("Main/Canvas/CatList/CatView/CatPar/0001Cat1/0001Delete");
  ASSERT_NE(w.RectOf(kBar), nullptr);
  // Press and release are sent apart, so that two frames run while the key is down.
  QTest::keyPress(w.view.get(), Qt::Key_Escape);
  w.Frames(2);
  QTest::keyRelease(w.view.get(), Qt::Key_Escape);
  w.Frames(2);
  EXPECT_EQ(w.RectOf(kBar), nullptr);
}

}  // namespace
}  // namespace vn::test
