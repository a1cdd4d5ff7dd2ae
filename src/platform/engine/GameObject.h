#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace vn::platform {

class Engine;
class RectTransform;

// Scene changes are counted in generations. A change of what decides where objects are and
// whether they are shown (a transform, an active flag, the children, the components) stamps the
// object and its ancestors with the current generation. A reader such as the window's layout
// closes the current generation when it looks, remembers it, and later finds what changed since by
// following only the stamps newer than that; everything else it keeps from its last look.
std::uint64_t CurrentGeneration();
// Returns the current generation and starts the next: changes after the call are newer.
std::uint64_t CloseGeneration();

// A named node of the scene tree. It owns its children (in order) and its components;
// every object carries a RectTransform as its first component.
class GameObject : public Object {
 public:
  explicit GameObject(std::string name);
  // An object without even its RectTransform, for copies that bring their own.
  struct Bare {};
  GameObject(std::string name, Bare);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  bool activeSelf() const { return active_; }
  void SetActive(bool active);
  // Shown: this object and every ancestor are active.
  bool activeInHierarchy() const;
  // Active itself and not about to be destroyed: what a walk down from a shown object asks of
  // each child before going into it.
  bool activeAndLive() const { return active_ && !destroy_pending_; }

  GameObject* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  GameObject* GetChild(size_t index) const { return children_[index].get(); }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  GameObject* AddChild(std::unique_ptr<GameObject> child);
  std::unique_ptr<GameObject> DetachChild(GameObject* child);
  // Position among the parent's children, or -1 for a root.
  int SiblingIndex() const;
  // Puts the children in the order `before` gives, keeping the order of those it ranks alike.
  void SortChildren(const std::function<bool(const GameObject&, const GameObject&)>& before);

  // Slash path below this object ("Canvas/TopButton/bgImage"); hidden objects are included.
  GameObject* Find(std::string_view path) const;

  RectTransform& rect() const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  void Attach(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const {
    if constexpr (requires { T::kKind; } && std::is_final_v<T>) {
      // The engine's own kinds: a bit test, then a number compare.
      if (!(kinds_ & KindBit(T::kKind))) return nullptr;
      for (const auto& c : components_)
        if (c->kind() == T::kKind) return static_cast<T*>(c.get());
      return nullptr;
    } else {
      for (const auto& c : components_)
        if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
      return nullptr;
    }
  }
  bool HasComponent(ComponentKind kind) const { return (kinds_ & KindBit(kind)) != 0; }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  Engine* engine() const { return engine_; }
  void SetEngineRecursive(Engine* engine);

  bool destroyPending() const { return destroy_pending_; }
  // Whether a behaviour sits on this object; lets the frame skip plain objects quickly.
  bool hasBehaviour() const { return has_behaviour_; }
  // Behaviours on this object and below it; the frame skips subtrees without any.
  size_t behavioursBelow() const { return behaviours_below_; }

  // The generation of the last change of this object itself, and of anything in its subtree.
  std::uint64_t changed() const { return changed_; }
  std::uint64_t subtreeChanged() const { return subtree_changed_; }
  // Stamps this object and its ancestors with the current generation.
  void MarkChanged();

  // Deep copy of this object, its components and its subtree; the copy has no parent.
  std::unique_ptr<GameObject> CloneTree(CloneMap& map) const;

 private:
  friend class Engine;
  // Drops the children marked for destruction, in one pass.
  void EraseDestroyedChildren();
  // Whether this subtree can become a copy of `original` in place (AssignTree): the same children
  // and component kinds all the way down, none of them a behaviour or pending destruction.
  bool SameShape(const GameObject& original) const;
  // Makes this subtree what CloneTree(original) would make, keeping its memory: names, active
  // flags and the state of every component; every object and component gets a new id.
  void AssignTree(const GameObject& original, CloneMap& map);
  void AddBehavioursBelow(std::ptrdiff_t delta);

  std::string name_;
  bool active_ = true;
  bool destroy_pending_ = false;
  bool has_behaviour_ = false;
  std::uint32_t kinds_ = 0;
  size_t behaviours_below_ = 0;
  std::uint64_t changed_ = 0;
  std::uint64_t subtree_changed_ = 0;
  GameObject* parent_ = nullptr;
  Engine* engine_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace vn::platform
