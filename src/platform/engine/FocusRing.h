#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace vn::platform {

class Engine;
class GameObject;

// Keys that move the keyboard focus or act on it. Shortcuts stand for Ctrl with a letter.
enum class NavKey {
  Next,      // Tab
  Previous,  // Shift+Tab
  Activate,  // Enter, Space
  Up,
  Down,
  PageUp,
  PageDown,
  Home,
  End,
  New,   // Ctrl+N
  Find,  // Ctrl+F
  Quit,  // Ctrl+Q
};

// The keyboard focus over the shown controls: interactable buttons, text fields and dropdowns.
// They are visited in reading order: lines from top to bottom, within a line from left to right
// (right to left when the interface reads that way); the controls inside a viewport keep together
// where the viewport stands, however far its rows reach below it. Only the topmost window is
// reachable: the last shown object in drawing order that catches presses over the whole canvas
// (a window's backdrop; the scene's own background when no window is open), as a press cannot
// reach below it either. Positions come from the engine's layout, resolved on the screen's size.
class FocusRing {
 public:
  explicit FocusRing(Engine& engine) : engine_(engine) {}

  // The focused control while it is reachable, else null. A row drawn again over the same entry
  // keeps the focus: the control is found again by its path. When a window that had the focus
  // closes, the control focused before it opened has it again.
  GameObject* focused() const;
  // The reachable controls in the order Tab visits them.
  std::vector<GameObject*> Order() const;
  // The shown objects that catch presses over the whole canvas, in drawing order: the scene's
  // background first, then each open window; only the last one is reachable.
  std::vector<GameObject*> Layers() const;
  // Focuses a control (null: none); false when it is not reachable.
  bool Focus(GameObject* control);
  // Counts up whenever the focused control changes, so a reader can tell a move.
  unsigned long moves() const { return moves_; }

  // Acts on a key; Activate taps through `tap`, the way a click does.
  void Press(NavKey key, const std::function<void(GameObject&)>& tap);

  // A shortcut focuses and taps the reachable button of that object name; when there is none (or
  // no name is given) and `fallback` is set, that runs instead.
  void BindShortcut(NavKey key, std::string control, std::function<void()> fallback = {});
  // Whether the interface reads right to left; asked at every move.
  void SetRightToLeft(std::function<bool()> rightToLeft) { rightToLeft_ = std::move(rightToLeft); }

  // The object's slash path from its root ("Main/Canvas/btn_add_cat").
  static std::string PathOf(const GameObject& object);

 public:
  struct Entry {
    GameObject* control;
    Rect rect;
    GameObject* viewport;  // nearest viewport above, or null
  };

 private:
  struct Shortcut {
    std::string control;
    std::function<void()> fallback;
  };
  std::vector<Entry> Entries(std::vector<GameObject*>* layers = nullptr) const;
  // The entries (their indexes) in reading order, line by line; a list's rows are lines.
  std::vector<std::vector<size_t>> LinesOf(const std::vector<Entry>& entries) const;
  void MoveLine(const std::vector<Entry>& entries, int direction, bool toEnd);
  void Page(const std::vector<Entry>& entries, int direction);
  void ScrollIntoView(const Entry& entry);
  void Set(GameObject* control);
  // The object at a slash path from its root, without making rows of long lists.
  GameObject* AtPath(const std::string& path) const;

  Engine& engine_;
  Handle<GameObject> focused_;
  std::string focusedPath_;
  std::vector<std::string> behind_;  // paths of focused controls a window or panel hid
  unsigned long moves_ = 0;
  std::map<NavKey, Shortcut> shortcuts_;
  std::function<bool()> rightToLeft_;
};

}  // namespace vn::platform
