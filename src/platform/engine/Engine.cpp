/*
 * Runs the app's object trees frame by frame. The Queue calls store input, which RunFrame handles
 * first, followed by behaviour hooks, coroutines, pollers, row sources and the queued destroys;
 * the scene manager steps last. App code called from these steps may add, stop or destroy things,
 * so the loops around it work on copies and hold Handles that read as null once the target is
 * gone. Lookups by name or path walk the roots first and then ask the row sources to make a
 * missing row.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

#include <spdlog/spdlog.h>

#include "platform/engine/Button.h"
#include "platform/engine/Dropdown.h"
#include "platform/engine/InputField.h"
#include "platform/engine/RowSource.h"

namespace vn::platform {

// One queued input; only the members its kind uses are filled. Targets are Handles because a
// control may be destroyed before the input is handled.
struct Engine::PendingInput {
  enum class Kind { Tap, Text, Select, Key } kind;
  Handle<GameObject> control;
  Handle<InputField> field;
  Handle<Dropdown> dropdown;
  std::string text;
  int index = 0;
  NavKey key = NavKey::Next;
  bool Live() const {
    switch (kind) {
      case Kind::Tap:
        return control.get() != nullptr;
      case Kind::Text:
        return field.get() != nullptr;
      case Kind::Select:
        return dropdown.get() != nullptr;
      case Kind::Key:
        return true;
    }
    return false;
  }
};

namespace {

// Walks depth first, parents before children. False means stop the whole walk, so a hidden or
// dying subtree is skipped with true and its siblings are still visited.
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

// Takes hidden behaviours too, unlike CollectShown, because a hidden object still needs its
// OnDestroy. The pointers can be relied on only until the first hook runs.
void CollectBehaviours(GameObject& object, std::vector<Behaviour*>& out) {
  if (object.behavioursBelow() == 0) return;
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

// Clears a flag on every way out of a scope, an exception included.
class Raised {
 public:
  explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
  ~Raised() { flag_ = false; }
  Raised(const Raised&) = delete;
  Raised& operator=(const Raised&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// Keeps one failing hook from ending the frame for the others: the exception is logged with the
// behaviour, object and hook, and the caller goes on. Only types derived from std::exception are
// caught.
template <class Hook>
void Engine::Guarded(Behaviour& behaviour, const char* what, Hook&& hook) {
  try {
    hook();
  } catch (const std::exception& e) {
    const std::string line = std::string(behaviour.TypeName()) + " on \"" +
                             behaviour.gameObject()->name() + "\" failed in " + what + ": " +
                             e.what();
    spdlog::error("{}", line);
    log_.Write(line);
  }
}

Engine::Engine(EngineOptions options)
    : registry_(options.registry ? options.registry : &noBehaviours_),
      scenes_(*this, std::move(options.scenesDir)) {}

Engine::~Engine() {
  // Behaviours see their objects go in an orderly way, as on a scene change.
  coroutines_.clear();
  // Runs while the members are still whole, since OnDestroy may call back into the engine.
  for (GameObject* root : Roots()) ForgetBehaviours(*root);
}

// A snapshot, so a hook that adds roots does not disturb a walk over the list. The active scene's
// roots come first, so Find prefers its objects to persistent ones of the same name.
std::vector<GameObject*> Engine::Roots() const {
  std::vector<GameObject*> roots;
  if (Scene* scene = scenes_.activeScene())
    for (const auto& r : scene->roots) roots.push_back(r.get());
  for (const auto& r : const_cast<SceneManager&>(scenes_).persistent().roots)
    roots.push_back(r.get());
  return roots;
}

// The order matters: time advances first, so hooks see this frame's time; input comes before
// Update, so its effects show in the same frame; destroys come last, so the steps before can still
// use marked objects.
void Engine::RunFrame(float dt) {
  {
    Raised frame(inFrame_);
    time_.deltaTime = dt;
    time_.time += dt;
    ++time_.frameCount;
    input_.BeginFrame();
    ProcessInput();
    StartAndUpdate();
    StepCoroutines();
    PollAll();
    FollowViewports();
    FlushDestroys();
  }
  scenes_.Step();
}

// Works on a copy because a poller may add or remove pollers. One removed earlier in the pass is
// skipped by its id, and one added waits for the next frame.
void Engine::PollAll() {
  const auto pollers = pollers_;
  for (const auto& poller : pollers) {
    const bool registered = std::any_of(pollers_.begin(), pollers_.end(),
                                        [id = poller.id](const Poller& p) { return p.id == id; });
    if (registered) (*poller.poll)();
  }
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

void Engine::QueueKey(NavKey key) {
  PendingInput in{PendingInput::Kind::Key, nullptr, nullptr, nullptr, {}, 0};
  in.key = key;
  pendingInput_.push_back(std::move(in));
}

// The control becomes the selection even when it has no Button or the button is not interactable;
// only the actions depend on that.
void Engine::TapNow(GameObject& control) {
  if (!control.activeInHierarchy() || control.destroyPending()) return;
  events_.currentSelectedGameObject = &control;
  auto* button = control.GetComponent<Button>();
  if (button && button->interactable) RunActions(button->onClick);
}

void Engine::ProcessInput() {
  while (!pendingInput_.empty()) {
    // Taken off the queue before it is handled, since an action may queue more input, which this
    // same loop then handles.
    PendingInput in = std::move(pendingInput_.front());
    pendingInput_.pop_front();
    switch (in.kind) {
      case PendingInput::Kind::Tap: {
        if (GameObject* control = in.control.get()) TapNow(*control);
        break;
      }
      case PendingInput::Kind::Key:
        focus_.Press(in.key, [this](GameObject& control) { TapNow(control); });
        break;
      case PendingInput::Kind::Text: {
        InputField* field = in.field.get();
        if (field && field->gameObject()->activeInHierarchy() && field->interactable) {
          events_.currentSelectedGameObject = field->gameObject();
          field->SetText(std::move(in.text));
        }
        break;
      }
      case PendingInput::Kind::Select: {
        Dropdown* dropdown = in.dropdown.get();
        if (dropdown && dropdown->gameObject()->activeInHierarchy() && dropdown->interactable) {
          events_.currentSelectedGameObject = dropdown->gameObject();
          dropdown->SetValue(in.index);
        }
        break;
      }
    }
  }
}

namespace {

// Shown behaviours in scene order; subtrees without behaviours (list rows) are not entered.
void CollectShown(GameObject& object, std::vector<Handle<Behaviour>>& out) {
  if (!object.activeSelf() || object.destroyPending() || object.behavioursBelow() == 0) return;
  if (object.hasBehaviour())
    for (const auto& c : object.components())
      if (c->IsBehaviour()) out.emplace_back(static_cast<Behaviour*>(c.get()));
  for (const auto& child : object.children()) CollectShown(*child, out);
}

}  // namespace

void Engine::CollectShownBehaviours(std::vector<Handle<Behaviour>>& out) const {
  for (GameObject* root : Roots()) CollectShown(*root, out);
}

void Engine::AwakeNew() {
  std::vector<Handle<Behaviour>> shown;
  CollectShownBehaviours(shown);
  Awaken(shown);
}

void Engine::Awaken(const std::vector<Handle<Behaviour>>& behaviours) {
  for (const auto& handle : behaviours) {
    Behaviour* b = handle.get();
    if (!b || b->awoken_ || b->gameObject()->destroyPending()) continue;
    // Raised before the call, so an Awake that leads back here, as through AwakeNew, is not run
    // twice.
    b->awoken_ = true;
    b->Awake();
  }
}

Behaviour* Engine::AddBehaviour(GameObject& object, const std::string& typeName) {
  auto behaviour = registry_->Create(typeName);
  if (!behaviour) throw std::runtime_error("unknown behaviour type \"" + typeName + "\"");
  Behaviour* raw = behaviour.get();
  object.Attach(std::move(behaviour));
  // A shown object's behaviour wakes at once, so the caller gets it ready for use; a hidden one
  // wakes in a later frame, once shown.
  if (object.activeInHierarchy() && object.engine() == this) {
    raw->awoken_ = true;
    raw->Awake();
  }
  return raw;
}

// Three passes over one snapshot: the behaviours are awake before the first Start, and the Starts
// are done before the first Update. One added or shown meanwhile gets its Start and Update in a
// later frame, and a disabled one is woken but started only once enabled.
void Engine::StartAndUpdate() {
  std::vector<Handle<Behaviour>> shown;
  CollectShownBehaviours(shown);
  Awaken(shown);
  for (const auto& handle : shown) {
    Behaviour* b = handle.get();
    if (b && !b->started_ && b->enabled && !b->gameObject()->destroyPending()) {
      b->started_ = true;
      Guarded(*b, "Start", [b] { b->Start(); });
    }
  }
  for (const auto& handle : shown) {
    Behaviour* b = handle.get();
    if (b && b->started_ && b->enabled && !b->gameObject()->destroyPending() &&
        b->gameObject()->activeInHierarchy())
      Guarded(*b, "Update", [b] { b->Update(); });
  }
}

void Engine::StartCoroutine(Behaviour* owner, Coroutine routine) {
  // The routine is created suspended, so none of its body runs here. Started from Update it takes
  // its first step in the same frame, from another coroutine or a poller in the next.
  coroutines_.push_back({owner, std::move(routine)});
}

// Two lists are needed: routines still in coroutines_ are erased here, while those StepCoroutines
// has moved out are dropped by the id noted in stoppedOwners_.
void Engine::StopCoroutines(Behaviour* owner) {
  const ObjectId id = owner ? owner->objectId() : ObjectId{};
  std::erase_if(coroutines_, [id](const RunningCoroutine& c) { return c.owner.id() == id; });
  stoppedOwners_.push_back(id);
}

// The list is moved out first, so that a routine may call StartCoroutine without changing what is
// being walked.
void Engine::StepCoroutines() {
  auto running = std::move(coroutines_);
  coroutines_.clear();
  // Stops made before this point have already erased their routines; keeping the ids would also
  // drop routines the owner started afterwards.
  stoppedOwners_.clear();
  auto stopped = [this](const RunningCoroutine& c) {
    return std::find(stoppedOwners_.begin(), stoppedOwners_.end(), c.owner.id()) !=
               stoppedOwners_.end() ||
           !c.owner.get();
  };
  std::vector<RunningCoroutine> kept;
  for (auto& c : running) {
    if (stopped(c)) continue;
    // Stays false when the step throws, so a failed routine is dropped.
    bool more = false;
    Guarded(*c.owner.get(), "a coroutine", [&] { more = c.routine.Step(time_.deltaTime); });
    if (more) kept.push_back(std::move(c));
  }
  // A later routine may have stopped the owner of one already kept. New ones join only after this,
  // so one started right after its owner's StopCoroutines lives on.
  std::erase_if(kept, stopped);
  for (auto& c : coroutines_) kept.push_back(std::move(c));
  coroutines_ = std::move(kept);
  stoppedOwners_.clear();
}

// The function is held by shared_ptr so that PollAll's copy keeps it alive when a poller removes
// itself while running.
int Engine::AddPoller(std::function<void()> poll, std::function<float()> due) {
  const int id = nextPollerId_++;
  pollers_.push_back(
      {id, std::make_shared<std::function<void()>>(std::move(poll)), std::move(due)});
  return id;
}

void Engine::RemovePoller(int id) {
  std::erase_if(pollers_, [id](const Poller& p) { return p.id == id; });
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
  return found ? found : MakeNamedRow(name);
}

// For /Canvas/Panel/Row the root is Canvas, and Panel/Row is looked up below it. Roots of the same
// name are tried in turn, shown or not.
GameObject* Engine::FindPath(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const size_t slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  for (GameObject* root : Roots()) {
    if (root->name() != rootName || root->destroyPending()) continue;
    if (slash == std::string_view::npos) return root;
    if (GameObject* found = root->Find(path.substr(slash + 1))) return found;
  }
  return MakeRowOnPath(path);
}

GameObject* Engine::MakeNamedRow(std::string_view name) const {
  if (name.empty() || name.find('/') != std::string_view::npos) return nullptr;
  // The first source that makes a row decides: if that row is hidden the answer is null and no
  // other source is asked.
  for (RowSource* source : rowSources_)
    if (GameObject* made = source->MakeNamed(name, false))
      return made->activeInHierarchy() ? made : nullptr;
  return nullptr;
}

// With rows under Canvas/List, the path Canvas/List/Row 3/Label leaves Row 3/Label, so the source
// makes Row 3 and Label is then looked up below it.
GameObject* Engine::MakeRowOnPath(std::string_view path) const {
  for (RowSource* source : rowSources_) {
    GameObject* parent = source->RowParent();
    if (!parent || parent->destroyPending()) continue;
    // The path of the rows' parent from its root, which the path must run through.
    std::string along;
    for (const GameObject* o = parent; o; o = o->parent())
      along.insert(0, (o->parent() ? "/" : "") + o->name());
    // Canvas/List has 11 characters, so a path needs at least 13 to name a row, and the slash at
    // index 11 rules out Canvas/Listing/A.
    if (path.size() <= along.size() + 1 || path.compare(0, along.size(), along) != 0 ||
        path[along.size()] != '/')
      continue;
    std::string_view rest = path.substr(along.size() + 1);
    const size_t slash = rest.find('/');
    GameObject* row = source->MakeNamed(rest.substr(0, slash), true);
    if (!row || row->parent() != parent) continue;
    return slash == std::string_view::npos ? row : row->Find(rest.substr(slash + 1));
  }
  return nullptr;
}

// Kept as a plain pointer that is not owned: a source must be removed before it is freed. Adding
// it twice has no effect.
void Engine::AddRowSource(RowSource& source) {
  if (std::find(rowSources_.begin(), rowSources_.end(), &source) == rowSources_.end())
    rowSources_.push_back(&source);
}

void Engine::RemoveRowSource(RowSource& source) {
  std::erase(rowSources_, &source);
}

// FollowViewport stands before changed in the ||, so each source still registered is followed even
// after one has reported a change.
bool Engine::FollowViewports() {
  bool changed = false;
  // A copy: following may not register or unregister lists, but a list's rows may reach code
  // that does.
  const std::vector<RowSource*> sources = rowSources_;
  for (RowSource* source : sources)
    if (std::find(rowSources_.begin(), rowSources_.end(), source) != rowSources_.end())
      changed = source->FollowViewport() || changed;
  return changed;
}

// A target with a slash is taken only as a path. A bare name prefers a shown object anywhere and
// falls back to a root, which may be hidden.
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
  // Needs the finished map: a component may refer to an object that is copied after its own.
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

// Overwrites an existing copy instead of making one. Refused with false, before anything is
// changed, when the trees overlap or differ in shape.
bool Engine::Reinstantiate(const GameObject& original, GameObject& copy) {
  if (Contains(copy, &original) || Contains(original, &copy) || !copy.SameShape(original))
    return false;
  if (Contains(copy, events_.currentSelectedGameObject))
    events_.currentSelectedGameObject = nullptr;
  CloneMap map;
  copy.AssignTree(original, map);
  for (const auto& [from, to] : map)
    for (const auto& c : to->components()) c->RemapReferences(map);
  return true;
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

// Only marks and queues; a second call finds the mark and does nothing, so an object is queued
// once.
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

// Runs OnDestroy for the subtree without freeing it. Each behaviour's coroutines are stopped
// first. OnDestroy goes only to behaviours that were woken, and destroyed_ is raised before the
// call so that it runs once.
void Engine::ForgetBehaviours(GameObject& object) {
  std::vector<Behaviour*> collected;
  CollectBehaviours(object, collected);
  // An OnDestroy may destroy or free others, so each is looked up again before its turn.
  std::vector<Handle<Behaviour>> behaviours(collected.begin(), collected.end());
  for (const auto& handle : behaviours) {
    Behaviour* b = handle.get();
    if (!b) continue;
    StopCoroutines(b);
    if (b->awoken_ && !b->destroyed_) {
      b->destroyed_ = true;
      Guarded(*b, "OnDestroy", [b] { b->OnDestroy(); });
    }
  }
  if (Contains(object, events_.currentSelectedGameObject))
    events_.currentSelectedGameObject = nullptr;
}

void Engine::DropStale() {
  std::erase_if(pendingInput_, [](const PendingInput& in) { return !in.Live(); });
  std::erase_if(destroyQueue_, [](const Handle<GameObject>& o) { return !o.get(); });
  std::erase_if(coroutines_, [](const RunningCoroutine& c) { return !c.owner.get(); });
}

// Repeats until the queue is empty, since an OnDestroy may destroy more objects. Only topmost
// marked objects are handled: when a panel and its row are both marked, the row goes with the
// panel.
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
    for (const auto& handle : queue)
      if (GameObject* o = handle.get(); o && !hasPendingAncestor(o)) tops.push_back(o);
    {
      // OnDestroy may free objects in this very list, so tops is rebuilt from the Handles that are
      // still alive.
      std::vector<Handle<GameObject>> held(tops.begin(), tops.end());
      for (const auto& handle : held)
        if (GameObject* o = handle.get()) ForgetBehaviours(*o);
      tops.clear();
      for (const auto& handle : held)
        if (GameObject* o = handle.get()) tops.push_back(o);
    }

    // One pass per parent keeps destroying many rows of one list linear.
    std::unordered_set<GameObject*> parents;
    bool roots = false;
    for (GameObject* o : tops) {
      if (o->parent())
        parents.insert(o->parent());
      else
        roots = true;
    }
    for (GameObject* p : parents) p->EraseDestroyedChildren();
    if (roots) {
      if (Scene* scene = scenes_.activeScene())
        std::erase_if(scene->roots, [](const auto& r) { return r->destroy_pending_; });
      std::erase_if(scenes_.persistent().roots, [](const auto& r) { return r->destroy_pending_; });
    }
  }
}

}  // namespace vn::platform
