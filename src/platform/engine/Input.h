#pragma once

#include <set>

namespace vn::platform {

enum class KeyCode { Escape, Return, Backspace };

// Key state as the frame sees it: a key is down in the first frame it is held, up in the first
// frame after it is released. The window or the script sets the held state between frames.
class Input {
 public:
  void SetHeld(KeyCode key, bool held);
  bool GetKey(KeyCode key) const { return current_.count(key) > 0; }
  bool GetKeyDown(KeyCode key) const { return current_.count(key) && !previous_.count(key); }
  bool GetKeyUp(KeyCode key) const { return !current_.count(key) && previous_.count(key); }

  // Called by the engine at the start of each frame.
  void BeginFrame();

 private:
  std::set<KeyCode> held_;
  std::set<KeyCode> current_;
  std::set<KeyCode> previous_;
};

}  // namespace vn::platform
