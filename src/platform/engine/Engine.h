#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/BehaviourRegistry.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Due.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/FocusRing.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Services.h"
#include "platform/engine/Time.h"

namespace vn::platform {

class InputField;
class Dropdown;
class RowSource;

// The tapped (selected) control of the current tap.
struct EventSystem {
  GameObject* currentSelectedGameObject = nullptr;
};

struct EngineOptions {
  std::filesystem::path scenesDir;        // <assets>/scenes
  BehaviourRegistry* registry = nullptr;  // none: scenes can name no behaviour
};

// The scene model and its frame. One frame: queued input (taps, text edits, dropdown choices)
// → update of every shown behaviour → coroutines → polled platform work → long lists follow
// their viewports → deferred destroys → scene replacement. Everything runs on the calling thread.
// What the engine keeps for later (queued input and destroys, coroutine owners) it keeps as
// handles: a target that is gone by then is skipped. An exception out of a behaviour's Start,
// Update, OnDestroy or coroutine is logged with the behaviour's name, and the frame goes on.
class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void RunFrame(float dt);

  // Input for the next frame; dropped when its target is gone by then.
  void QueueTap(GameObject* control);
  void QueueText(InputField* field, std::string text);
  void QueueSelect(Dropdown* dropdown, int index);
  // A key that moves the keyboard focus or acts on it, in turn with the rest of the input.
  void QueueKey(NavKey key);

  Time& time() { return time_; }
  Input& input() { return input_; }
  Screen& screen() { return screen_; }
  EventSystem& eventSystem() { return events_; }
  FocusRing& focus() { return focus_; }
  const FocusRing& focus() const { return focus_; }
  EngineLog& log() { return log_; }
  Services& services() { return services_; }
  const Services& services() const { return services_; }
  SceneManager& scenes() { return scenes_; }
  const BehaviourRegistry& registry() const { return *registry_; }

  // Objects of the active scene, then the objects that survive loads.
  std::vector<GameObject*> Roots() const;
  // First shown object of this name, depth first in scene order.
  GameObject* Find(std::string_view name) const;
  // Slash path whose first element names a root; hidden objects are included.
  GameObject* FindPath(std::string_view path) const;
  // A shown object by name, else an object by path.
  GameObject* Resolve(std::string_view target) const;
  // Find and FindPath also reach the rows a long list has not made yet: a name or path that finds
  // nothing is offered to each registered list, which may make the row it addresses.

  // Lists whose rows follow their viewport. A source unregisters itself before it goes.
  void AddRowSource(RowSource& source);
  void RemoveRowSource(RowSource& source);
  // Lets every registered list follow its viewport; true when any row changed. Runs at the end
  // of each frame; the window calls it after it scrolled, before it draws.
  bool FollowViewports();

  template <class T>
  T* FindObjectOfType() const {
    T* found = nullptr;
    ForEachObject([&](GameObject& o) {
      if (!found) found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }

  // Copies `original` with its subtree and components as the last child of `parent`
  // (a new root when parent is null). The copy is shown or hidden as the original is.
  GameObject* Instantiate(const GameObject& original, GameObject* parent);
  // Makes `copy` what Instantiate(original, …) would make now, in place and where it stands: a
  // destroy and a fresh copy in one step, without freeing and allocating the objects again (a
  // list drawn again over its rows). Every object and component of `copy` gets a new id, so what
  // referred to them before (handles, queued input, the selected control) finds nothing, as after
  // a destroy. False, with nothing changed, when the two differ in shape, either holds a behaviour
  // or an object pending destruction, or one lies inside the other.
  bool Reinstantiate(const GameObject& original, GameObject& copy);
  // A new empty root object in the active scene.
  GameObject* CreateRoot(std::string name);
  // Takes effect at the end of the frame.
  void Destroy(GameObject* object);
  // Moves a root object to the objects that survive scene loads.
  void DontDestroyOnLoad(GameObject* object);

  void StartCoroutine(Behaviour* owner, Coroutine routine);
  void StopCoroutines(Behaviour* owner);

  // Work polled once per frame after the coroutines (HTTP transfers, microphone). One removed
  // during a frame does not run later in that frame. `due` says when it next has work (see
  // Due.h); without it, every frame.
  int AddPoller(std::function<void()> poll, std::function<float()> due = {});
  void RemovePoller(int id);

  // Visits every object depth first (hidden ones included) until the visitor returns false.
  void ForEachObject(const std::function<bool(GameObject&)>& visit) const;

  // Runs Awake of behaviours on shown objects that have not had it; the scene manager calls it
  // when a scene is installed.
  void AwakeNew();
  // Adds a behaviour of a registered type to an object; Awake runs at once when it is shown.
  Behaviour* AddBehaviour(GameObject& object, const std::string& typeName);
  template <class T>
  T& AddBehaviour(GameObject& object, const std::string& typeName) {
    return *static_cast<T*>(AddBehaviour(object, typeName));
  }

  // The engine time at which a frame next has work: kDueNow while input waits, a scene loads, or
  // a behaviour, routine or poller has work every frame; kNeverDue while nothing waits but input.
  float NextDue() const;

  // True while RunFrame runs; scene replacement waits for the end of the frame.
  bool inFrame() const { return inFrame_; }

  // The app has finished (its activity was finished): the window closes and a script run stops.
  void Quit() { quitting_ = true; }
  bool quitting() const { return quitting_; }

 private:
  friend class SceneManager;
  struct PendingInput;
  struct RunningCoroutine {
    Handle<Behaviour> owner;
    Coroutine routine;
  };
  struct Poller {
    int id;
    std::shared_ptr<std::function<void()>> poll;  // shared: a poller may remove itself
    std::function<float()> due;
  };
  // Stops the coroutines and runs OnDestroy of every behaviour below `object`, and drops it as
  // the selected control; for objects about to go (destroys, scene replacement).
  void ForgetBehaviours(GameObject& object);
  // Drops queued work whose target is gone; after a scene was replaced.
  void DropStale();
  // Runs one hook of a behaviour; an exception is logged with the behaviour's name.
  template <class Hook>
  void Guarded(Behaviour& behaviour, const char* what, Hook&& hook);
  void PollAll();
  void ProcessInput();
  // A tap on a shown control, as the scene's event handling reports it to the tap actions.
  void TapNow(GameObject& control);
  void CollectShownBehaviours(std::vector<Handle<Behaviour>>& out) const;
  void Awaken(const std::vector<Handle<Behaviour>>& behaviours);
  void StartAndUpdate();
  void StepCoroutines();
  void FlushDestroys();
  // The object a registered list makes for a name or path that found nothing.
  GameObject* MakeNamedRow(std::string_view name) const;
  GameObject* MakeRowOnPath(std::string_view path) const;

  BehaviourRegistry noBehaviours_;
  BehaviourRegistry* registry_;
  Time time_;
  Input input_;
  Screen screen_;
  EventSystem events_;
  FocusRing focus_{*this};
  EngineLog log_;
  Services services_;
  // Before the scenes, so that it outlives the lists that unregister when their scene goes.
  std::vector<RowSource*> rowSources_;
  SceneManager scenes_;
  std::deque<PendingInput> pendingInput_;
  std::vector<RunningCoroutine> coroutines_;
  std::vector<Poller> pollers_;
  int nextPollerId_ = 1;
  std::vector<Handle<GameObject>> destroyQueue_;
  std::vector<ObjectId> stoppedOwners_;
  bool inFrame_ = false;
  bool quitting_ = false;
};

}  // namespace vn::platform
