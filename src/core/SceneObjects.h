#pragma once

#include <string>
#include <string_view>

#include "core/Global.h"
#include "core/lng.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Text.h"

namespace vn {

// The small steps the controllers take on scene objects they may not have: each one does nothing
// (or gives null) for a null object.

inline void Show(platform::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

inline bool Shown(const platform::GameObject* object) {
  return object && object->activeInHierarchy();
}

inline platform::Text* TextOf(platform::GameObject* object) {
  return object ? object->GetComponent<platform::Text>() : nullptr;
}

inline platform::InputField* FieldOf(platform::GameObject* object) {
  return object ? object->GetComponent<platform::InputField>() : nullptr;
}

// Sets the text of `object`'s Text, if it has one.
inline void SetText(platform::GameObject* object, const std::string& text) {
  if (platform::Text* label = TextOf(object)) label->text = text;
}

// Sets the text of the object at `path` below `root`.
inline void SetText(platform::GameObject* root, std::string_view path, const std::string& text) {
  SetText(root ? root->Find(path) : nullptr, text);
}

// Sets the text of the shown object named `name`.
inline void SetText(platform::Engine& engine, std::string_view name, const std::string& text) {
  SetText(engine.Find(name), text);
}

// A button's label is drawn twice, `<stem>2` over `<stem>1` (e.g. "btnCancel_txt"), and both must
// say the same; `find` maps a name to its object.
template <class Lookup>
void SetButtonLabel(const Lookup& find, std::string_view stem, const std::string& text) {
  for (const char* face : {"2", "1"}) SetText(find(std::string(stem) + face), text);
}

inline void SetButtonLabel(platform::Engine& engine, std::string_view stem,
                           const std::string& text) {
  SetButtonLabel([&engine](std::string_view name) { return engine.Find(name); }, stem, text);
}

// Depth first below `root`, hidden objects included; objects about to be destroyed are skipped.
inline platform::GameObject* Below(platform::GameObject* root, std::string_view name) {
  if (!root) return nullptr;
  for (const auto& child : root->children()) {
    if (child->destroyPending()) continue;
    if (child->name() == name) return child.get();
    if (platform::GameObject* found = Below(child.get(), name)) return found;
  }
  return nullptr;
}

// Text `item` of `group` in the interface language; empty without a string table.
inline std::string InterfaceText(const lng* table, platform::Engine& engine, int group, int item) {
  return table ? table->L.w(Global(engine).LANGUAGE(), group, item) : std::string();
}

// Plays the sound object `name` unless the user turned sounds off.
inline void PlaySound(platform::Engine& engine, const char* name) {
  if (Global(engine).snd() != 0) return;
  if (platform::GameObject* object = engine.Find(name))
    if (auto* sound = object->GetComponent<platform::AudioSource>()) sound->Play();
}

}  // namespace vn
