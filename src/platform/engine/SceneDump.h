#pragma once

#include <nlohmann/json.hpp>

namespace vn::platform {

class GameObject;

// The visible state of an object and its subtree: name, own active flag, components, children.
// The object that has the keyboard focus, when it is in the subtree, says so ("focused": true).
nlohmann::json DumpObject(const GameObject& object, const GameObject* focused = nullptr);

}  // namespace vn::platform
