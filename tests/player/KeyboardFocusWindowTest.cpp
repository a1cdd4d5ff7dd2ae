#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QTest>

#include "AppWindowSupport.h"
#include "app/App.h"
#include "notes/NotesTestSupport.h"
#include "platform/engine/InputField.h"
#include "player/CanvasLayout.h"
#include "player/NativeControls.h"
#include "player/SceneView.h"
#include "screen/UI.h"

namespace vn::test {
namespace {

constexpr const char* kCatPar = "Main/Canvas/CatList/CatView/CatPar";

// The notes screen of the real app in the real window, driven by Qt key events.
class KeyWindow {
 public:
  KeyWindow() : app_(AppOptions{dir_.path(), {}, {}}) {
    app_.UseMicrophone(QuietMicrophone());
    app_.Start("31-05-18");
    view = ShowAppWindow(app_);
    view->activateWindow();
    view->setFocus();
    view->Refresh();
  }

  // A key as the user presses it on whatever widget has the keyboard, then one frame.
  void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : view.get();
    QTest::keyClick(target, key, mods);
    view->Step(1.0f / 60.0f);
  }
  std::string Focused() {
    const platform::GameObject* focused = engine().focus().focused();
    return focused ? platform::FocusRing::PathOf(*focused) : "none";
  }
  platform::Engine& engine() { return app_.engine(); }
  UI& ui() { return *engine().FindObjectOfType<UI>(); }

  std::unique_ptr<player::SceneView> view;

 private:
  TempDir dir_;
  App app_;
};

TEST(KeyboardFocusWindow, KeysMoveAVisibleRingAndEnterOpensTheCategory) {
  KeyWindow w;
  for (int i = 0; i < 5; ++i) w.Press(Qt::Key_Tab);  // past the bar and the swatch
  EXPECT_EQ(w.Focused(), std::string(kCatPar) + "/Cat1/0000Category");
  w.Press(Qt::Key_Down);
  EXPECT_EQ(w.Focused(), std::string(kCatPar) + "/0001Cat1/0001Category");
  w.Press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(w.Focused(), std::string(kCatPar) + "/0001Cat1/0001Color");
  w.Press(Qt::Key_Tab);

  // The ring is drawn just outside the focused control, and nowhere while nothing is focused.
  const QRectF* rect = w.view->layout().RectOf(w.engine().focus().focused());
  ASSERT_NE(rect, nullptr);
  const QImage shot = w.view->grab().toImage();
  const QPoint edge(static_cast<int>(rect->center().x()), static_cast<int>(rect->top() - 3));
  const QColor ring = shot.pixelColor(edge);
  EXPECT_LT(ring.red(), 80) << "no ring above the focused control";
  EXPECT_GT(ring.blue(), 150) << "no ring above the focused control";

  w.Press(Qt::Key_Return);
  EXPECT_EQ(w.ui().state, State::notes);
  EXPECT_EQ(w.ui().cat_index, 1);
  EXPECT_EQ(w.Focused(), "none");
  EXPECT_NE(w.view->grab().toImage().pixelColor(edge), ring);
}

TEST(KeyboardFocusWindow, TabReachesATextFieldsWidgetAndLeavesItAgain) {
  KeyWindow w;
  for (int i = 0; i < 6; ++i) w.Press(Qt::Key_Tab);  // the first row's rename button
  ASSERT_EQ(w.Focused(), std::string(kCatPar) + "/Cat1/0000Edit");
  w.Press(Qt::Key_Space);
  ASSERT_TRUE(w.engine().FindPath("Main/Canvas/wndEdit")->activeSelf());
  w.Press(Qt::Key_Tab);
  auto* field = w.engine()
                    .FindPath("Main/Canvas/wndEdit/EditPan/TMPInputField")
                    ->GetComponent<platform::InputField>();
  EXPECT_EQ(QApplication::focusWidget(), w.view->controls().EditorOf(field));
  // Typed text goes into the field, Tab out of it goes on to the window's buttons.
  QTest::keyClicks(QApplication::focusWidget(), "x");
  w.Press(Qt::Key_Tab);
  EXPECT_EQ(w.Focused(), "Main/Canvas/wndEdit/EditPan/btnCancel");
  EXPECT_EQ(QApplication::focusWidget(), w.view.get());
}

TEST(KeyboardFocusWindow, CtrlQOpensTheExitWindow) {
  KeyWindow w;
  w.Press(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(w.engine().FindPath("Main/Canvas/wndExit")->activeInHierarchy());
  w.Press(Qt::Key_Tab);
  EXPECT_EQ(w.Focused(), "Main/Canvas/wndExit/EditPan/btnCancel");
  w.Press(Qt::Key_Enter);
  EXPECT_FALSE(w.engine().FindPath("Main/Canvas/wndExit")->activeInHierarchy());
}

}  // namespace
}  // namespace vn::test
