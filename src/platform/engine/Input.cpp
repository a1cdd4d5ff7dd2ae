/*
 * Copies the held keys once at each frame start, so a press released before the next frame begins
 * is not seen.
 */
#include "platform/engine/Input.h"

namespace vn::platform {

void Input::SetHeld(KeyCode key, bool held) {
  if (held)
    held_.insert(key);
  else
    held_.erase(key);
}

void Input::BeginFrame() {
  previous_ = current_;
  current_ = held_;
}

}  // namespace vn::platform
