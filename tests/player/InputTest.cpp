/*
 * Sends Qt mouse and key events to the view or its widgets and checks what the scene's probe
 * counted. The engine acts on input in a frame, so each test calls Frame() between the events and
 * the checks. Changes made directly to objects need Refresh() first, so that the view takes clicks
 * by the new state.
 */
#include <QKeyEvent>
#include <QLineEdit>

#include "ControlsScene.h"
#include "PlayerTestSupport.h"
#include "platform/engine/InputField.h"

namespace vn::test {
namespace {

// A tap needs press and release to resolve to the same button. A label inside the button counts as
// the button, and a window on top takes the press away from what lies under it.
TEST(WindowTaps, PressAndReleaseOnTheTopmostButtonTapsIt) {
  struct Case {
    const char* what;
    const char* pressOn;    // object whose centre is pressed
    const char* releaseOn;  // object whose centre the release comes at
    bool modalOpen;
    int hits;
    const char* selected;  // the engine's selected control afterwards ("" none)
  } cases[] = {
      {"the name button", "Canvas/Row/0003Category", "Canvas/Row/0003Category", false, 1,
       "0003Category"},
      {"its label goes to the button", "Canvas/Row/0003Category/Text",
       "Canvas/Row/0003Category/Text", false, 1, "0003Category"},
      {"a button that cannot be pressed", "Canvas/Row/0003Delete", "Canvas/Row/0003Delete", false,
       0, ""},
      {"an image without a button", "Canvas/Row/0003Swatch", "Canvas/Row/0003Swatch", false, 0, ""},
      {"released elsewhere", "Canvas/Row/0003Category", "Canvas/ShowModal", false, 0, ""},
      {"pressed elsewhere, released on it", "Canvas/ShowModal", "Canvas/Row/0003Category", false, 0,
       ""},
      {"under the dimmed backdrop of a window", "Canvas/Row/0003Category",
       "Canvas/Row/0003Category", true, 0, ""},
  };
  for (const auto& c : cases) {
    // A new fixture for each case starts with no hits and nothing selected, so cases can't affect
    // each other.
    WindowFixture f(ControlsScene());
    const QPoint press = f.Centre(c.pressOn);
    const QPoint release = f.Centre(c.releaseOn);
    if (c.modalOpen) {
      f.At("Canvas/Modal")->SetActive(true);
      // Without this the view would still hold the layout from before the window opened when the
      // press arrives.
      f.view->Refresh();
    }
    QTest::mousePress(f.view.get(), Qt::LeftButton, {}, press);
    QTest::mouseRelease(f.view.get(), Qt::LeftButton, {}, release);
    f.Frame();
    EXPECT_EQ(f.probe().hits, c.hits) << c.what;
    EXPECT_EQ(f.probe().lastTapped, c.hits ? c.selected : "") << c.what;
    auto* selected = f.engine.eventSystem().currentSelectedGameObject;
    EXPECT_EQ(selected ? selected->name() : "", c.selected) << c.what;
  }
}

TEST(WindowTaps, AWindowOpenedByATapTakesTheNextTap) {
  WindowFixture f(ControlsScene());
  QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, f.Centre("Canvas/ShowModal"));
  // Runs the tap's action and opens the window, so its OK button has a place when its centre is
  // asked for below.
  f.Frame();
  ASSERT_TRUE(f.At("Canvas/Modal")->activeSelf());
  QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, f.Centre("Canvas/Modal/Box/OK"));
  f.Frame();
  EXPECT_FALSE(f.At("Canvas/Modal")->activeSelf());
}

// QTest's key functions can't mark an event as a repeat, so it is built by hand. sendEvent()
// delivers it before returning, which lets the event live on the stack.
void SendKey(QWidget* to, QEvent::Type type, bool autoRepeat) {
  QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier, QString(), autoRepeat);
  QApplication::sendEvent(to, &event);
}

TEST(WindowEscape, IsHeldInTheEngineWhilePressed) {
  WindowFixture f(ControlsScene());
  QTest::keyPress(f.view.get(), Qt::Key_Escape);
  f.Frame();
  f.Frame();
  // Key repeat while held sends release and press pairs marked as repeats: still one press.
  SendKey(f.view.get(), QEvent::KeyRelease, true);
  SendKey(f.view.get(), QEvent::KeyPress, true);
  f.Frame();
  EXPECT_TRUE(f.engine.input().GetKey(platform::KeyCode::Escape));
  QTest::keyRelease(f.view.get(), Qt::Key_Escape);
  f.Frame();
  EXPECT_TRUE(f.engine.input().GetKeyUp(platform::KeyCode::Escape));
  EXPECT_EQ(f.probe().escapeDowns, 1);
  // Two frames before the repeat and one after it; the frame that sees the release is not counted
  // as held.
  EXPECT_EQ(f.probe().escapeHeldFrames, 3);
}

TEST(WindowEscape, AQuickPressBetweenTwoFramesIsStillSeen) {
  WindowFixture f(ControlsScene());
  // Press and release both arrive before a frame runs. The first frame must still see the key down
  // and the second see it up, or a quick press would be lost.
  QTest::keyClick(f.view.get(), Qt::Key_Escape);
  f.Frame();
  f.Frame();
  EXPECT_EQ(f.probe().escapeDowns, 1);
  EXPECT_EQ(f.probe().escapeHeldFrames, 1);
  EXPECT_FALSE(f.engine.input().GetKey(platform::KeyCode::Escape));
}

TEST(WindowEscape, ReachesTheEngineWhileATextFieldHasTheKeyboard) {
  WindowFixture f(ControlsScene());
  auto* field = f.At("Canvas/Field")->GetComponent<platform::InputField>();
  auto* edit = qobject_cast<QLineEdit*>(f.view->controls().EditorOf(field));
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Escape);
  f.Frame();
  EXPECT_EQ(f.probe().escapeDowns, 1);
  // Escape must pass through the editor without changing its text.
  EXPECT_EQ(edit->text(), "first");
}

}  // namespace
}  // namespace vn::test
