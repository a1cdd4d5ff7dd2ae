#pragma once

#include <nlohmann/json.hpp>

namespace vn::platform {

class GameObject;

// The visible state of an object and its subtree: name, own active flag, components, children.
nlohmann::json DumpObject(const GameObject& object);

}  // namespace vn::platform
