/*
 * Writes an object and its subtree as nested JSON by recursion, built-in components with their
 * state and behaviours by type name alone.
 */
#include "platform/engine/SceneDump.h"

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"

namespace vn::platform {

namespace {

// Dump keys of the built-in components; behaviours are listed by type name.
std::string DumpKey(const char* type) {
  std::string key(type);
  if (key == "RectTransform") return "rect";
  if (key == "AudioSource") return "audio";
  if (key == "InputField") return "inputField";
  if (key == "ScrollRect") return "scroll";
  // Lowers the first letter by its distance from 'A', so "Button" becomes "button"; this holds
  // only for names that start with an ASCII capital.
  key[0] = static_cast<char>(key[0] - 'A' + 'a');
  return key;
}

}  // namespace

nlohmann::json DumpObject(const GameObject& object, const GameObject* focused) {
  nlohmann::json out;
  out["name"] = object.name();
  out["active"] = object.activeSelf();
  if (&object == focused) out["focused"] = true;
  nlohmann::json behaviours = nlohmann::json::array();
  for (const auto& c : object.components()) {
    if (dynamic_cast<const Behaviour*>(c.get())) {
      behaviours.push_back(c->TypeName());
      continue;
    }
    nlohmann::json state = nlohmann::json::object();
    c->DumpState(state);
    // The key is the component's type, so a second component of the same type would replace the
    // state of the first.
    out[DumpKey(c->TypeName())] = std::move(state);
  }
  if (!behaviours.empty()) out["behaviours"] = std::move(behaviours);
  nlohmann::json children = nlohmann::json::array();
  for (const auto& child : object.children())
    if (!child->destroyPending()) children.push_back(DumpObject(*child, focused));
  // Written even when empty, unlike "behaviours", so readers can rely on the key.
  out["children"] = std::move(children);
  return out;
}

}  // namespace vn::platform
