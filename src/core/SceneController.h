#pragma once

namespace vn {

// The start-up of a scene's controller (`start` in "start", `UI` in the notes scene), which the
// string table runs once it is filled. The table finds it by this interface, so the core layer
// starts controllers that live in layers above it without knowing them.
class SceneController {
 public:
  virtual void onStart() = 0;

 protected:
  ~SceneController() = default;
};

}  // namespace vn
