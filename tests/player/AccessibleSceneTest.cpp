/*
 * Reads the running app's notes screen as a screen reader would, through Qt's tree of accessible
 * nodes, and operates it through their actions instead of the mouse. ReaderWindow starts the app
 * on a scratch folder and shows it in a SceneView. The tests find nodes from root() by role or
 * name, press one, and call Frame() so that the app takes a step before the tree is read again.
 * Nodes are looked up anew after a change of screen, since the old ones belong to what was shown
 * before.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QTest>

#include "AppWindowSupport.h"
#include "app/App.h"
#include "notes/NotesTestSupport.h"
#include "player/SceneView.h"
#include "screen/UI.h"

namespace vn::test {
namespace {

using Strings = std::vector<std::string>;

// The notes screen of the real app in the window, read through Qt's accessibility interfaces.
class ReaderWindow {
 public:
  // The language is handed over as a preference setting, 2 for English and 1 for Russian. The view
  // is created only after the app has started, and refreshed so that the first query already finds
  // the nodes.
  explicit ReaderWindow(int language = 2)
      : app_(AppOptions{dir_.path(), {}, {"LANGUAGE=" + std::to_string(language)}}) {
    app_.UseMicrophone(QuietMicrophone());
    app_.Start("31-05-18");
    view = ShowAppWindow(app_);
    view->Refresh();
  }

  QAccessibleInterface* root() const { return QAccessible::queryAccessibleInterface(view.get()); }
  void Frame() { view->Step(1.0f / 60.0f); }

  // Every node below `node` (depth first) with this role.
  static std::vector<QAccessibleInterface*> All(QAccessibleInterface* node,
                                                QAccessible::Role role) {
    // The node itself is not part of the result, and a null node gives an empty list. Each match
    // is followed by the matches below it, so front() is the first one in tree order.
    std::vector<QAccessibleInterface*> found;
    for (int i = 0; node && i < node->childCount(); ++i) {
      QAccessibleInterface* child = node->child(i);
      if (!child) continue;
      if (child->role() == role) found.push_back(child);
      for (auto* below : All(child, role)) found.push_back(below);
    }
    return found;
  }
  static std::string Name(QAccessibleInterface* node) {
    return node->text(QAccessible::Name).toStdString();
  }
  static Strings ChildNames(QAccessibleInterface* node) {
    Strings names;
    for (int i = 0; i < node->childCount(); ++i) names.push_back(Name(node->child(i)));
    return names;
  }
  QAccessibleInterface* ButtonNamed(const std::string& name) const {
    for (auto* button : All(root(), QAccessible::Button))
      if (Name(button) == name) return button;
    // The failure is recorded but does not stop the caller, which gets null; Press then gives up
    // on it without a crash.
    ADD_FAILURE() << "no button named " << name;
    return nullptr;
  }
  static void Press(QAccessibleInterface* node) {
    // This returns from Press only; the calling test goes on.
    ASSERT_NE(node, nullptr);
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  }

  platform::Engine& engine() { return app_.engine(); }
  std::unique_ptr<player::SceneView> view;

 private:
  // Must stay above app_, which is given this folder's path when it is constructed. It is also
  // destroyed after the app.
  TempDir dir_;
  App app_;
};

TEST(AccessibleScene, RowsAreListItemsAndIconButtonsHaveNamesInTheInterfaceLanguage) {
  struct Case {
    int language;
    Strings firstRow;
    const char* settings;
  } cases[] = {
      {2, {"Favorite poems", "Change colour", "Rename", "Delete"}, "Settings"},
      {1, {"Любимые стихи", "Сменить цвет", "Переименовать", "Удалить"}, "Настройки"},
  };
  for (const auto& c : cases) {
    ReaderWindow w(c.language);
    const auto lists = ReaderWindow::All(w.root(), QAccessible::List);
    ASSERT_FALSE(lists.empty());
    QAccessibleInterface* list = lists.front();
    // The scratch folder has no notes file, so the list shows the two default categories.
    ASSERT_EQ(list->childCount(), 2);
    QAccessibleInterface* row = list->child(0);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(ReaderWindow::Name(row), c.firstRow.front());
    // The first button inside a row carries the row's own name and opens the category; the three
    // icon buttons follow.
    EXPECT_EQ(ReaderWindow::ChildNames(row), c.firstRow);
    for (int i = 0; i < row->childCount(); ++i) {
      EXPECT_EQ(row->child(i)->role(), QAccessible::Button);
      // Checks that the tree agrees in both directions, from the row to its button and back.
      EXPECT_EQ(row->child(i)->parent(), row);
    }
    EXPECT_NE(w.ButtonNamed(c.settings), nullptr);
  }
}

TEST(AccessibleScene, AButtonsActionTapsItAndAnOpenWindowIsTheOnlyDialogInTheTree) {
  ReaderWindow w;
  QAccessibleInterface* list = ReaderWindow::All(w.root(), QAccessible::List).front();
  ReaderWindow::Press(list->child(0)->child(2));  // rename the first category
  w.Frame();
  // An open window replaces everything else under the root, so a reader cannot wander into the
  // list behind it.
  ASSERT_EQ(w.root()->childCount(), 1);
  QAccessibleInterface* dialog = w.root()->child(0);
  EXPECT_EQ(dialog->role(), QAccessible::Dialog);
  EXPECT_FALSE(ReaderWindow::Name(dialog).empty());
  const auto fields = ReaderWindow::All(dialog, QAccessible::EditableText);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields.front()->text(QAccessible::Value).toStdString(), "Favorite poems");
  EXPECT_TRUE(ReaderWindow::All(w.root(), QAccessible::List).empty());

  // Cancel: the list is back, the first category still named as it was.
  for (auto* button : ReaderWindow::All(dialog, QAccessible::Button))
    if (button->rect().left() < dialog->rect().center().x()) {
      // The button is chosen by its place, with its left edge left of the dialog's centre, so the
      // test does not depend on its text. One press is enough to close the window.
      ReaderWindow::Press(button);
      break;
    }
  w.Frame();
  ASSERT_FALSE(ReaderWindow::All(w.root(), QAccessible::List).empty());
  EXPECT_EQ(ReaderWindow::Name(ReaderWindow::All(w.root(), QAccessible::List).front()->child(0)),
            "Favorite poems");
}

TEST(AccessibleScene, FocusFollowsTheRingAndTheHandsFreeSwitchIsACheckBox) {
  ReaderWindow w;
  // The key is only queued here; the focus moves when the next frame handles it.
  w.engine().QueueKey(platform::NavKey::Next);
  w.Frame();
  QAccessibleInterface* focused = w.root()->focusChild();
  ASSERT_NE(focused, nullptr);
  EXPECT_TRUE(focused->state().focused);
  EXPECT_EQ(ReaderWindow::Name(focused), "Categories");

  // The first button of the first row opens that category, whose screen has the "Add note" button
  // pressed next.
  ReaderWindow::Press(ReaderWindow::All(w.root(), QAccessible::List).front()->child(0)->child(0));
  w.Frame();
  ReaderWindow::Press(w.ButtonNamed("Add note"));
  w.Frame();
  const auto switches = ReaderWindow::All(w.root(), QAccessible::CheckBox);
  ASSERT_EQ(switches.size(), 1u);
  EXPECT_TRUE(switches.front()->state().checkable);
  EXPECT_FALSE(switches.front()->state().checked);
  switches.front()->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  w.Frame();
  // The switch is looked up again after the frame, so the state comes from the tree as it is now.
  EXPECT_TRUE(ReaderWindow::All(w.root(), QAccessible::CheckBox).front()->state().checked);
}

}  // namespace
}  // namespace vn::test
