#include "platform/engine/GameObject.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/RectTransform.h"

namespace vn::platform {

GameObject::GameObject(std::string name) : name_(std::move(name)) {
  Attach(std::make_unique<RectTransform>());
}

GameObject::GameObject(std::string name, Bare) : name_(std::move(name)) {}

GameObject::~GameObject() {
  Retire();
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child) {
  child->parent_ = this;
  if (child->engine_ != engine_) child->SetEngineRecursive(engine_);
  children_.push_back(std::move(child));
  return children_.back().get();
}

std::unique_ptr<GameObject> GameObject::DetachChild(GameObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<GameObject> owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  return owned;
}

int GameObject::SiblingIndex() const {
  if (!parent_) return -1;
  const auto& siblings = parent_->children_;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* current = this;
  while (!path.empty() && current) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const GameObject* next = nullptr;
    for (const auto& child : current->children_) {
      if (child->name_ == part && !child->destroy_pending_) {
        next = child.get();
        break;
      }
    }
    current = next;
  }
  return current == this ? nullptr : const_cast<GameObject*>(current);
}

RectTransform& GameObject::rect() const {
  assert(!components_.empty());
  return static_cast<RectTransform&>(*components_.front());
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  if (component->IsBehaviour()) has_behaviour_ = true;
  component->owner_ = this;
  components_.push_back(std::move(component));
}

void GameObject::SetEngineRecursive(Engine* engine) {
  engine_ = engine;
  for (auto& child : children_) child->SetEngineRecursive(engine);
}

std::unique_ptr<GameObject> GameObject::CloneTree(CloneMap& map) const {
  auto copy = std::make_unique<GameObject>(name_, Bare{});
  copy->active_ = active_;
  copy->engine_ = engine_;
  copy->components_.reserve(components_.size());
  for (const auto& c : components_) {
    if (auto cloned = c->Clone()) copy->Attach(std::move(cloned));
  }
  map.emplace(this, copy.get());
  copy->children_.reserve(children_.size());
  for (const auto& child : children_) {
    if (child->destroy_pending_) continue;
    auto childCopy = child->CloneTree(map);
    childCopy->parent_ = copy.get();
    copy->children_.push_back(std::move(childCopy));
  }
  return copy;
}

}  // namespace vn::platform
