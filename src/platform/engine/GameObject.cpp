/*
 * Keeps the scene tree and two summaries that travel up it: the stamp of the newest change in a
 * subtree, and the number of behaviours in it. Edits to children, components or the active flag
 * update the summaries they affect on the object and its ancestors, which lets readers skip whole
 * subtrees. A parent owns its children, and they hold a plain pointer back. A copy is either a new
 * tree or, when the shapes match, an existing tree overwritten in place; both ways fill a map from
 * originals to copies.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "platform/engine/RectTransform.h"

namespace vn::platform {

namespace {

// Starts at 1, so a reader that has looked at nothing yet (generation 0) sees every object as new.
std::atomic<std::uint64_t> generation{1};

}  // namespace

std::uint64_t CurrentGeneration() {
  return generation.load(std::memory_order_relaxed);
}

// With the counter at 5 this returns 5 and later changes are stamped 6, so a reader that remembers
// 5 finds them newer.
std::uint64_t CloseGeneration() {
  return generation.fetch_add(1, std::memory_order_relaxed);
}

GameObject::GameObject(std::string name) : name_(std::move(name)) {
  Attach(std::make_unique<RectTransform>());
}

GameObject::GameObject(std::string name, Bare) : name_(std::move(name)) {
  MarkChanged();
}

GameObject::~GameObject() {
  Retire();
}

void GameObject::MarkChanged() {
  // Read once, so the object and its ancestors get the same stamp even if the generation is closed
  // meanwhile.
  const std::uint64_t now = CurrentGeneration();
  changed_ = now;
  // An ancestor already stamped in this generation has its own ancestors stamped too.
  for (GameObject* o = this; o && o->subtree_changed_ != now; o = o->parent_)
    o->subtree_changed_ = now;
}

void GameObject::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  MarkChanged();
}

// A subtree's count includes its root, so moving one with 3 behaviours changes this object and
// each ancestor by 3. The sum is done signed because `delta` is negative on removal.
void GameObject::AddBehavioursBelow(std::ptrdiff_t delta) {
  if (delta == 0) return;
  for (GameObject* o = this; o; o = o->parent_)
    o->behaviours_below_ =
        static_cast<size_t>(static_cast<std::ptrdiff_t>(o->behaviours_below_) + delta);
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child) {
  child->parent_ = this;
  // Only the child's own engine is compared, so its subtree must already share that engine.
  if (child->engine_ != engine_) child->SetEngineRecursive(engine_);
  // Read before the move below, which leaves `child` null.
  const auto behaviours = static_cast<std::ptrdiff_t>(child->behaviours_below_);
  children_.push_back(std::move(child));
  AddBehavioursBelow(behaviours);
  MarkChanged();
  return children_.back().get();
}

// Takes out a direct child and hands its ownership to the caller; null when `child` is not one.
// The detached subtree keeps its engine pointer.
std::unique_ptr<GameObject> GameObject::DetachChild(GameObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<GameObject> owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  AddBehavioursBelow(-static_cast<std::ptrdiff_t>(owned->behaviours_below_));
  MarkChanged();
  return owned;
}

void GameObject::SortChildren(
    const std::function<bool(const GameObject&, const GameObject&)>& before) {
  // Children already in order are not stamped, so sorting again does not make readers look again.
  // `before` must be strict: false for two objects that rank alike.
  if (std::is_sorted(children_.begin(), children_.end(),
                     [&](const auto& a, const auto& b) { return before(*a, *b); }))
    return;
  std::stable_sort(children_.begin(), children_.end(),
                   [&](const auto& a, const auto& b) { return before(*a, *b); });
  MarkChanged();
}

int GameObject::SiblingIndex() const {
  if (!parent_) return -1;
  const auto& siblings = parent_->children_;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

// Follows the first live child of each name and does not go back to try a later namesake: with two
// children "A" of which only the second holds "B", "A/B" gives null. Empty parts are skipped, so
// "A//B" equals "A/B"; an empty path gives null, not this object.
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

// The cast holds only while the first component is a RectTransform; a Bare object has none until
// one is attached.
RectTransform& GameObject::rect() const {
  assert(!components_.empty());
  return static_cast<RectTransform&>(*components_.front());
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  component->owner_ = this;
  kinds_ |= KindBit(component->kind());
  const bool behaviour = component->IsBehaviour();
  components_.push_back(std::move(component));
  if (behaviour) {
    has_behaviour_ = true;
    AddBehavioursBelow(1);
  }
  MarkChanged();
}

void GameObject::EraseDestroyedChildren() {
  std::ptrdiff_t behaviours = 0;
  std::erase_if(children_, [&behaviours](const auto& c) {
    if (!c->destroy_pending_) return false;
    // Summed here because the child and its count are gone once the erase is done.
    behaviours += static_cast<std::ptrdiff_t>(c->behaviours_below_);
    return true;
  });
  AddBehavioursBelow(-behaviours);
  MarkChanged();
}

bool GameObject::SameShape(const GameObject& original) const {
  if (destroy_pending_ || original.destroy_pending_ || behaviours_below_ != 0 ||
      original.behaviours_below_ != 0 || components_.size() != original.components_.size() ||
      children_.size() != original.children_.size())
    return false;
  for (size_t i = 0; i < components_.size(); ++i) {
    // Components are compared by position, since AssignTree pairs them by index. Kind Other is
    // refused even when both sides have it.
    const ComponentKind kind = components_[i]->kind();
    if (kind == ComponentKind::Other || kind != original.components_[i]->kind()) return false;
  }
  for (size_t i = 0; i < children_.size(); ++i)
    if (!children_[i]->SameShape(*original.children_[i])) return false;
  return true;
}

// Needs SameShape to have returned true first: the loops index the original's components and
// children without checking the counts.
void GameObject::AssignTree(const GameObject& original, CloneMap& map) {
  name_ = original.name_;
  active_ = original.active_;
  Renew();
  for (size_t i = 0; i < components_.size(); ++i) {
    [[maybe_unused]] const bool assigned = components_[i]->AssignFrom(*original.components_[i]);
    assert(assigned);
    components_[i]->Renew();
  }
  map.emplace(&original, this);
  for (size_t i = 0; i < children_.size(); ++i)
    children_[i]->AssignTree(*original.children_[i], map);
  MarkChanged();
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
    // A component whose Clone gives null is left out of the copy.
    if (auto cloned = c->Clone()) copy->Attach(std::move(cloned));
  }
  map.emplace(this, copy.get());
  copy->children_.reserve(children_.size());
  for (const auto& child : children_) {
    if (child->destroy_pending_) continue;
    auto childCopy = child->CloneTree(map);
    childCopy->parent_ = copy.get();
    // The copy has no parent yet, so adding to its own count is enough; the calling level adds the
    // total to its own.
    copy->behaviours_below_ += childCopy->behaviours_below_;
    copy->children_.push_back(std::move(childCopy));
  }
  return copy;
}

}  // namespace vn::platform
