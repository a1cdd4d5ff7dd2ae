#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Object.h"

namespace vn::platform {

class GameObject;

// Maps each object of a copied subtree to its copy, so copied references point into the copy.
using CloneMap = std::unordered_map<const GameObject*, GameObject*>;

// The engine's own kinds of component, so that lookups on the frame's hot paths compare a number
// instead of walking a dynamic_cast; the app's behaviours are all `Other`.
enum class ComponentKind : std::uint8_t {
  Other,
  RectTransform,
  Text,
  Image,
  Button,
  InputField,
  Dropdown,
  AudioSource,
  ScrollRect,
};

constexpr std::uint32_t KindBit(ComponentKind kind) {
  return 1u << static_cast<unsigned>(kind);
}

class Component : public Object {
 public:
  virtual ~Component() = default;
  Component() = default;
  explicit Component(ComponentKind kind) : kind_(kind) {}
  Component(const Component&) = default;

  GameObject* gameObject() const { return owner_; }
  ComponentKind kind() const { return kind_; }
  virtual const char* TypeName() const = 0;
  // Cheaper than a dynamic_cast where the frame walks many objects.
  virtual bool IsBehaviour() const { return false; }

  // A copy for Instantiate, or nullptr when this kind of component is not copied.
  virtual std::unique_ptr<Component> Clone() const = 0;
  // Called on the copy after the whole subtree was copied.
  virtual void RemapReferences(const CloneMap&) {}
  // Takes the state of `other`, a component of the same kind, as a copy of it would have it; for
  // an object reused in place of a new copy. False for a kind that cannot (behaviours).
  virtual bool AssignFrom(const Component&) { return false; }
  // Adds this component's visible state to an object's dump.
  virtual void DumpState(nlohmann::json&) const {}

 protected:
  // The owner and the kind stay, as the id does.
  Component& operator=(const Component&) { return *this; }
  // AssignFrom of the engine's own kinds: plain member-wise assignment.
  template <class T>
  static bool AssignAs(T& to, const Component& from) {
    if (from.kind() != to.kind()) return false;
    to = static_cast<const T&>(from);
    return true;
  }

 private:
  friend class GameObject;
  GameObject* owner_ = nullptr;
  ComponentKind kind_ = ComponentKind::Other;
};

// Looks an object up in a clone map; objects outside the copied subtree stay as they are.
GameObject* Remapped(const CloneMap& map, GameObject* original);

}  // namespace vn::platform
