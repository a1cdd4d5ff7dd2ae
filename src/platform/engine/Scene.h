#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"

namespace vn::platform {

// One loaded scene: its name and its root objects in order.
struct Scene {
  std::string name;
  Vector2 referenceSize{1080.0f, 1920.0f};  // the canvas the layout was made for
  std::vector<std::unique_ptr<GameObject>> roots;
};

}  // namespace vn::platform
