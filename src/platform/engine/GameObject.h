#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace vn::platform {

class Engine;
class RectTransform;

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
  void SetActive(bool active) { active_ = active; }
  // Shown: this object and every ancestor are active.
  bool activeInHierarchy() const;

  GameObject* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  GameObject* GetChild(size_t index) const { return children_[index].get(); }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  GameObject* AddChild(std::unique_ptr<GameObject> child);
  std::unique_ptr<GameObject> DetachChild(GameObject* child);
  // Position among the parent's children, or -1 for a root.
  int SiblingIndex() const;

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
    for (const auto& c : components_)
      if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  Engine* engine() const { return engine_; }
  void SetEngineRecursive(Engine* engine);

  bool destroyPending() const { return destroy_pending_; }
  // Whether a behaviour sits on this object; lets the frame skip plain objects quickly.
  bool hasBehaviour() const { return has_behaviour_; }

  // Deep copy of this object, its components and its subtree; the copy has no parent.
  std::unique_ptr<GameObject> CloneTree(CloneMap& map) const;

 private:
  friend class Engine;
  std::string name_;
  bool active_ = true;
  bool destroy_pending_ = false;
  bool has_behaviour_ = false;
  GameObject* parent_ = nullptr;
  Engine* engine_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace vn::platform
