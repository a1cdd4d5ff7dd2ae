/*
 * Checks that the Qt widgets laid over the engine's text fields and dropdowns stay in step with
 * them in both directions. Refresh() carries the engine's state to the widgets, while Frame() lets
 * the engine take what the user typed or chose. Between the two a user's change is pending, and
 * Refresh() must not overwrite it. Changes coming from code must not return from the widget as if
 * the user had made them, which the probe's change count shows.
 */
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "ControlsScene.h"
#include "PlayerTestSupport.h"
#include "platform/engine/Dropdown.h"
#include "platform/engine/InputField.h"
#include "platform/engine/ScrollRect.h"

namespace vn::test {
namespace {

struct FieldFixture : WindowFixture {
  FieldFixture() : WindowFixture(ControlsScene()) {}
  platform::InputField* field() const {
    return At("Canvas/Field")->GetComponent<platform::InputField>();
  }
  platform::InputField* notes() const {
    return At("Canvas/Notes")->GetComponent<platform::InputField>();
  }
  // Null when the field has no editor or has one of another kind. It looks the widget up on each
  // call, so a test never holds one from before the field was hidden.
  QLineEdit* line() const { return qobject_cast<QLineEdit*>(view->controls().EditorOf(field())); }
};

TEST(WindowTextFields, SitOverTheirFieldsWithTheFieldsTextAndHint) {
  FieldFixture f;
  QLineEdit* line = f.line();
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->isHidden());
  EXPECT_EQ(line->text(), "first");
  EXPECT_EQ(line->placeholderText(), "Title");
  EXPECT_EQ(line->geometry(), f.view->layout().RectOf(f.At("Canvas/Field"))->toRect());
  // The text starts where the scene's text area starts inside the field: 20 units = 10 px.
  EXPECT_EQ(line->textMargins().left(), 10);
  // At two units a pixel this is a font of 40 canvas units.
  EXPECT_EQ(line->font().pixelSize(), 20);
  // The notes field gets a multi-line editor, unlike the single-line one above.
  EXPECT_NE(qobject_cast<QPlainTextEdit*>(f.view->controls().EditorOf(f.notes())), nullptr);
}

TEST(WindowTextFields, TypingChangesTheFieldAndRunsItsChangeActions) {
  FieldFixture f;
  QLineEdit* line = f.line();
  line->setFocus();
  // Typing replaces the selection, so the result is "milk" and not "milk" added to "first".
  line->selectAll();
  QTest::keyClicks(line, "milk");
  // Bringing the window in step before the frame (a resize, say) must not undo the typing.
  f.view->Refresh();
  EXPECT_EQ(line->text(), "milk");
  f.Frame();
  EXPECT_EQ(f.field()->text(), "milk");
  // Not an exact count, because the test doesn't settle whether four keys make one change or
  // several.
  EXPECT_GT(f.probe().changes, 0);
  // Giving the widget the keyboard also selects the field in the engine.
  EXPECT_EQ(f.engine.eventSystem().currentSelectedGameObject, f.At("Canvas/Field"));
}

TEST(WindowTextFields, MultiLineTypingKeepsTheLineBreaks) {
  FieldFixture f;
  auto* edit = qobject_cast<QPlainTextEdit*>(f.view->controls().EditorOf(f.notes()));
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  QTest::keyClicks(edit, "buy");
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClicks(edit, "bread");
  f.Frame();
  EXPECT_EQ(f.notes()->text(), "buy\nbread");
}

TEST(WindowTextFields, TextSetByCodeShowsWithoutComingBack) {
  FieldFixture f;
  f.field()->SetText("from code");
  // Counted after SetText(), so a change reported by the call itself is already included and any
  // further one would come from the widget.
  const int changes = f.probe().changes;
  f.view->Refresh();
  EXPECT_EQ(f.line()->text(), "from code");
  // Two frames give text echoed by the widget the chance to show up in the count.
  f.Frame();
  f.Frame();
  EXPECT_EQ(f.probe().changes, changes);
  EXPECT_EQ(f.field()->text(), "from code");

  f.notes()->SetText("line 1\nline 2");
  f.view->Refresh();
  auto* edit = qobject_cast<QPlainTextEdit*>(f.view->controls().EditorOf(f.notes()));
  EXPECT_EQ(edit->toPlainText(), "line 1\nline 2");
  f.Frame();
  EXPECT_EQ(f.probe().changes, changes + 1);  // only the code's own change
}

TEST(WindowTextFields, FollowTheFieldBeingShownCoveredAndLocked) {
  FieldFixture f;
  f.At("Canvas/Field")->SetActive(false);
  f.view->Refresh();
  // An inactive field has no editor at all, whereas a covered one, below, keeps its editor but
  // hidden.
  EXPECT_EQ(f.line(), nullptr);

  f.At("Canvas/Field")->SetActive(true);
  f.At("Canvas/Modal")->SetActive(true);
  f.view->Refresh();
  ASSERT_NE(f.line(), nullptr);
  EXPECT_TRUE(f.line()->isHidden()) << "a window over the field hides the native widget";

  f.At("Canvas/Modal")->SetActive(false);
  // A locked field stays visible and readable; only editing is refused.
  f.field()->interactable = false;
  f.view->Refresh();
  EXPECT_FALSE(f.line()->isHidden());
  EXPECT_TRUE(f.line()->isReadOnly());
}

TEST(WindowDropdowns, ComboBoxFollowsTheDropdownBothWays) {
  WindowFixture f(ControlsScene());
  auto* dropdown = f.At("Canvas/Choice")->GetComponent<platform::Dropdown>();
  QComboBox* combo = f.view->controls().ComboOf(dropdown);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(2), "three");
  EXPECT_EQ(combo->currentIndex(), 0);

  combo->setFocus();
  // Down moves a focused combo box one entry on, from index 0 to 1.
  QTest::keyClick(combo, Qt::Key_Down);
  // The dropdown's value is still 0 here, so a plain copy from engine to widget would undo the
  // choice.
  f.view->Refresh();
  EXPECT_EQ(combo->currentIndex(), 1) << "the user's choice stays until the engine has it";
  f.Frame();
  EXPECT_EQ(dropdown->value(), 1);
  EXPECT_EQ(f.probe().changes, 1);

  // Refilling a combo box moves its current index, and that must not be taken for a choice by the
  // user: the count below stays at 1.
  dropdown->ClearOptions();
  dropdown->AddOptions({"English", "Русский"});
  dropdown->SetValueWithoutNotify(1);
  f.view->Refresh();
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentText(), "Русский");
  f.Frame();
  EXPECT_EQ(f.probe().changes, 1);
}

// A top bar over a scrolling list whose first row is a text field beside a dropdown.
nlohmann::json ScrolledControls() {
  // "Rest" reaches two list heights below the list's bottom edge, which gives the list something
  // to scroll. The field and the dropdown share one row, so both kinds of widget go through the
  // same positions.
  return nlohmann::json::parse(R"({
    "name": "scrolled",
    "reference": [1080, 1920],
    "objects": [{
      "name": "Canvas",
      "image": {"color": [0.93, 0.93, 0.93, 1]},
      "children": [
        {"name": "Top", "anchorMin": [0, 0.9], "anchorMax": [1, 1], "image": {"color": [0.2, 0.4, 0.8, 1]}},
        {"name": "List", "anchorMin": [0, 0.1], "anchorMax": [1, 0.9], "scroll": {}, "children": [
          {"name": "Field", "anchorMin": [0.05, 0.85], "anchorMax": [0.5, 0.95],
           "image": {"color": [1, 1, 1, 1]},
           "inputField": {"text": "first", "textComponent": "./Text"},
           "children": [{"name": "Text", "text": {"fontSize": 40}}]},
          {"name": "Choice", "anchorMin": [0.5, 0.85], "anchorMax": [0.95, 0.95],
           "dropdown": {"options": ["one", "two"], "value": 0, "caption": "./Label"},
           "children": [{"name": "Label", "text": {"fontSize": 40}}]},
          {"name": "Rest", "anchorMin": [0.05, -2], "anchorMax": [0.95, 0.8],
           "image": {"color": [1, 1, 1, 1]}}
        ]}
      ]}]
  })");
}

TEST(WindowControlsInAViewport, FollowTheScrollingAndShowOnlyInsideIt) {
  WindowFixture f(ScrolledControls());
  QWidget* widgets[] = {
      f.view->controls().EditorOf(f.At("Canvas/List/Field")->GetComponent<platform::InputField>()),
      f.view->controls().ComboOf(f.At("Canvas/List/Choice")->GetComponent<platform::Dropdown>())};
  // Held by value, so it stays usable after the later refreshes.
  const QRectF viewport = *f.view->layout().RectOf(f.At("Canvas/List"));
  std::vector<QRect> unscrolled;
  for (QWidget* widget : widgets) {
    ASSERT_NE(widget, nullptr);
    unscrolled.push_back(widget->geometry());
  }
  // The last case scrolls back to 0 to check that a widget that was cut and then hidden returns
  // whole.
  struct Case {
    float offset;  // canvas units: 100 moves the row up 50 px, a third of it out of the list
    bool shown;
    bool cut;  // partly out: only the part inside the list shows
  } cases[] = {{100, true, true}, {200, false, false}, {0, true, false}};
  for (const auto& c : cases) {
    f.At("Canvas/List")->GetComponent<platform::ScrollRect>()->offset = c.offset;
    // The offset is set directly on the scroll object, so the widgets move only once the view is
    // refreshed.
    f.view->Refresh();
    for (size_t i = 0; i < 2; ++i) {
      QWidget* widget = widgets[i];
      EXPECT_EQ(widget->isHidden(), !c.shown) << c.offset << " widget " << i;
      // Place and mask are not checked for a hidden widget.
      if (!c.shown) continue;
      // Two units make a pixel, so an offset of 100 moves the widget 50 px up. The widget keeps
      // its full geometry and is not shrunk to fit the list.
      EXPECT_NEAR(widget->geometry().top(), unscrolled[i].top() - c.offset / 2.0, 1)
          << c.offset << " widget " << i;
      // In Qt an empty mask means that none is set and the whole widget shows.
      EXPECT_EQ(widget->mask().isEmpty(), !c.cut) << c.offset << " widget " << i;
      if (!c.cut) continue;
      // A mask is in the widget's own coordinates; adding the widget's position makes it
      // comparable with the viewport's rectangle.
      const QRect shows = widget->mask().boundingRect().translated(widget->pos());
      EXPECT_NEAR(shows.top(), viewport.top(), 1) << "widget " << i;
      // Scrolling up cuts only the top, so the visible part still ends at the widget's own bottom
      // edge.
      EXPECT_EQ(shows.bottom(), widget->geometry().bottom()) << "widget " << i;
    }
  }
}

}  // namespace
}  // namespace vn::test
