#include "platform/engine/Engine.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "platform/engine/Button.h"
#include "platform/engine/Dropdown.h"
#include "platform/engine/InputField.h"

namespace vn::platform {

struct Engine::PendingInput {
  enum class Kind { Tap, Text, Select } kind;
  GameObject* control = nullptr;
  InputField* field = nullptr;
  Dropdown* dropdown = nullptr;
  std::string text;
  int index = 0;
};

namespace {

template <class Visit>
bool VisitShown(GameObject& object, Visit& visit) {
  if (!object.activeSelf() || object.destroyPending()) return true;
  if (!visit(object)) return false;
  for (const auto& child : object.children())
    if (!VisitShown(*child, visit)) return false;
  return true;
}

template <class Visit>
bool VisitAll(GameObject& object, Visit& visit) {
  if (object.destroyPending()) return true;
  if (!visit(object)) return false;
  for (const auto& child : object.children())
    if (!VisitAll(*child, visit)) return false;
  return true;
}

void CollectBehaviours(GameObject& object, std::vector<Behaviour*>& out) {
  if (object.hasBehaviour())
    for (const auto& c : object.components())
      if (c->IsBehaviour()) out.push_back(static_cast<Behaviour*>(c.get()));
  for (const auto& child : object.children()) CollectBehaviours(*child, out);
}

bool Contains(const GameObject& ancestor, const GameObject* object) {
  for (; object; object = object->parent())
    if (object == &ancestor) return true;
  return false;
}

}  // namespace

Engine::Engine(EngineOptions options)
    : registry_(options.registry ? options.registry : &BehaviourRegistry::Default()),
      scenes_(*this, options.scenesDir) {}

Engine::~Engine() {
  // Behaviours see their objects go in an orderly way, as on a scene change.
  coroutines_.clear();
  std::vector<Behaviour*> behaviours;
  for (GameObject* root : Roots()) CollectBehaviours(*root, behaviours);
  for (Behaviour* b : behaviours)
    if (b->awoken_) b->OnDestroy();
}

std::vector<GameObject*> Engine::Roots() const {
  std::vector<GameObject*> roots;
  if (Scene* scene = scenes_.activeScene())
    for (const auto& r : scene->roots) roots.push_back(r.get());
  for (const auto& r : const_cast<SceneManager&>(scenes_).persistent().roots)
    roots.push_back(r.get());
  return roots;
}

void Engine::RunFrame(float dt) {
  inFrame_ = true;
  time_.deltaTime = dt;
  time_.time += dt;
  ++time_.frameCount;
  input_.BeginFrame();
  ProcessInput();
  StartAndUpdate();
  StepCoroutines();
  const auto pollers = pollers_;
  for (const auto& [id, poll] : pollers) poll();
  FlushDestroys();
  inFrame_ = false;
  scenes_.Step();
}

void Engine::QueueTap(GameObject* control) {
  pendingInput_.push_back({PendingInput::Kind::Tap, control, nullptr, nullptr, {}, 0});
}

void Engine::QueueText(InputField* field, std::string text) {
  pendingInput_.push_back({PendingInput::Kind::Text, nullptr, field, nullptr, std::move(text), 0});
}

void Engine::QueueSelect(Dropdown* dropdown, int index) {
  pendingInput_.push_back({PendingInput::Kind::Select, nullptr, nullptr, dropdown, {}, index});
}

void Engine::ProcessInput() {
  while (!pendingInput_.empty()) {
    PendingInput in = std::move(pendingInput_.front());
    pendingInput_.pop_front();
    switch (in.kind) {
      case PendingInput::Kind::Tap: {
        if (!in.control || !in.control->activeInHierarchy() || in.control->destroyPending()) break;
        events_.currentSelectedGameObject = in.control;
        auto* button = in.control->GetComponent<Button>();
        if (button && button->interactable) RunActions(button->onClick);
        break;
      }
      case PendingInput::Kind::Text:
        if (in.field && in.field->gameObject()->activeInHierarchy() && in.field->interactable) {
          events_.currentSelectedGameObject = in.field->gameObject();
          in.field->SetText(std::move(in.text));
        }
        break;
      case PendingInput::Kind::Select:
        if (in.dropdown && in.dropdown->gameObject()->activeInHierarchy() &&
            in.dropdown->interactable) {
          events_.currentSelectedGameObject = in.dropdown->gameObject();
          in.dropdown->SetValue(in.index);
        }
        break;
    }
  }
}

void Engine::CollectShownBehaviours(std::vector<Behaviour*>& out) const {
  auto collect = [&](GameObject& o) {
    if (!o.hasBehaviour()) return true;
    for (const auto& c : o.components())
      if (c->IsBehaviour()) out.push_back(static_cast<Behaviour*>(c.get()));
    return true;
  };
  for (GameObject* root : Roots()) VisitShown(*root, collect);
}

void Engine::AwakeNew() {
  std::vector<Behaviour*> shown;
  CollectShownBehaviours(shown);
  Awaken(shown);
}

void Engine::Awaken(const std::vector<Behaviour*>& behaviours) {
  for (Behaviour* b : behaviours) {
    if (b->awoken_ || b->gameObject()->destroyPending()) continue;
    b->awoken_ = true;
    b->Awake();
  }
}

Behaviour* Engine::AddBehaviour(GameObject& object, const std::string& typeName) {
  auto behaviour = registry_->Create(typeName);
  if (!behaviour) throw std::runtime_error("unknown behaviour type \"" + typeName + "\"");
  Behaviour* raw = behaviour.get();
  object.Attach(std::move(behaviour));
  if (object.activeInHierarchy() && object.engine() == this) {
    raw->awoken_ = true;
    raw->Awake();
  }
  return raw;
}

void Engine::StartAndUpdate() {
  std::vector<Behaviour*> shown;
  CollectShownBehaviours(shown);
  Awaken(shown);
  for (Behaviour* b : shown) {
    if (!b->started_ && b->enabled && !b->gameObject()->destroyPending()) {
      b->started_ = true;
      b->Start();
    }
  }
  for (Behaviour* b : shown) {
    if (b->started_ && b->enabled && !b->gameObject()->destroyPending() &&
        b->gameObject()->activeInHierarchy())
      b->Update();
  }
}

void Engine::StartCoroutine(Behaviour* owner, Coroutine routine) {
  coroutines_.push_back({owner, std::move(routine)});
}

void Engine::StopCoroutines(Behaviour* owner) {
  std::erase_if(coroutines_, [owner](const RunningCoroutine& c) { return c.owner == owner; });
  stoppedOwners_.push_back(owner);
}

void Engine::StepCoroutines() {
  auto running = std::move(coroutines_);
  coroutines_.clear();
  stoppedOwners_.clear();
  auto stopped = [this](Behaviour* owner) {
    return std::find(stoppedOwners_.begin(), stoppedOwners_.end(), owner) != stoppedOwners_.end();
  };
  std::vector<RunningCoroutine> kept;
  for (auto& c : running) {
    if (stopped(c.owner)) continue;
    if (c.routine.Step(time_.deltaTime)) kept.push_back(std::move(c));
  }
  std::erase_if(kept, [&](const RunningCoroutine& c) { return stopped(c.owner); });
  for (auto& c : coroutines_) kept.push_back(std::move(c));
  coroutines_ = std::move(kept);
  stoppedOwners_.clear();
}

int Engine::AddPoller(std::function<void()> poll) {
  const int id = nextPollerId_++;
  pollers_.emplace_back(id, std::move(poll));
  return id;
}

void Engine::RemovePoller(int id) {
  std::erase_if(pollers_, [id](const auto& p) { return p.first == id; });
}

void Engine::ForEachObject(const std::function<bool(GameObject&)>& visit) const {
  auto v = [&](GameObject& o) { return visit(o); };
  for (GameObject* root : Roots())
    if (!VisitAll(*root, v)) return;
}

GameObject* Engine::Find(std::string_view name) const {
  GameObject* found = nullptr;
  auto match = [&](GameObject& o) {
    if (o.name() == name) found = &o;
    return found == nullptr;
  };
  for (GameObject* root : Roots())
    if (!VisitShown(*root, match)) break;
  return found;
}

GameObject* Engine::FindPath(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const size_t slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  for (GameObject* root : Roots()) {
    if (root->name() != rootName || root->destroyPending()) continue;
    if (slash == std::string_view::npos) return root;
    if (GameObject* found = root->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

GameObject* Engine::Resolve(std::string_view target) const {
  if (target.find('/') != std::string_view::npos) {
    if (GameObject* byPath = FindPath(target)) return byPath;
    return nullptr;
  }
  if (GameObject* shown = Find(target)) return shown;
  return FindPath(target);
}

GameObject* Engine::Instantiate(const GameObject& original, GameObject* parent) {
  CloneMap map;
  auto copy = original.CloneTree(map);
  for (const auto& [from, to] : map)
    for (const auto& c : to->components()) c->RemapReferences(map);
  GameObject* raw = copy.get();
  if (parent) {
    parent->AddChild(std::move(copy));
  } else if (Scene* scene = scenes_.activeScene()) {
    copy->SetEngineRecursive(this);
    scene->roots.push_back(std::move(copy));
  } else {
    throw std::logic_error("Instantiate without a parent needs an active scene");
  }
  return raw;
}

GameObject* Engine::CreateRoot(std::string name) {
  auto object = std::make_unique<GameObject>(std::move(name));
  object->SetEngineRecursive(this);
  GameObject* raw = object.get();
  if (Scene* scene = scenes_.activeScene())
    scene->roots.push_back(std::move(object));
  else
    scenes_.persistent().roots.push_back(std::move(object));
  return raw;
}

void Engine::Destroy(GameObject* object) {
  if (!object || object->destroy_pending_) return;
  object->destroy_pending_ = true;
  destroyQueue_.push_back(object);
}

void Engine::DontDestroyOnLoad(GameObject* object) {
  if (!object || object->parent()) return;
  Scene* scene = scenes_.activeScene();
  if (!scene) return;
  auto it = std::find_if(scene->roots.begin(), scene->roots.end(),
                         [object](const auto& r) { return r.get() == object; });
  if (it == scene->roots.end()) return;
  scenes_.persistent().roots.push_back(std::move(*it));
  scene->roots.erase(it);
}

void Engine::ForgetBehaviours(GameObject& object) {
  std::vector<Behaviour*> behaviours;
  CollectBehaviours(object, behaviours);
  for (Behaviour* b : behaviours) {
    StopCoroutines(b);
    if (b->awoken_) b->OnDestroy();
  }
  if (Contains(object, events_.currentSelectedGameObject))
    events_.currentSelectedGameObject = nullptr;
}

void Engine::FlushDestroys() {
  while (!destroyQueue_.empty()) {
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    auto hasPendingAncestor = [](const GameObject* o) {
      for (const GameObject* p = o->parent(); p; p = p->parent())
        if (p->destroy_pending_) return true;
      return false;
    };
    std::vector<GameObject*> tops;
    for (GameObject* o : queue)
      if (!hasPendingAncestor(o)) tops.push_back(o);
    for (GameObject* o : tops) ForgetBehaviours(*o);

    // One pass per parent keeps destroying many rows of one list linear.
    std::unordered_set<GameObject*> parents;
    bool roots = false;
    for (GameObject* o : tops) {
      if (o->parent())
        parents.insert(o->parent());
      else
        roots = true;
    }
    for (GameObject* p : parents)
      std::erase_if(p->children_, [](const auto& c) { return c->destroy_pending_; });
    if (roots) {
      if (Scene* scene = scenes_.activeScene())
        std::erase_if(scene->roots, [](const auto& r) { return r->destroy_pending_; });
      std::erase_if(scenes_.persistent().roots, [](const auto& r) { return r->destroy_pending_; });
    }
  }
}

}  // namespace vn::platform
