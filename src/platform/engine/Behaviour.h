#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Due.h"

namespace vn::platform {

class Engine;
struct BehaviourType;

// A component with per-frame hooks: the app's components derive from it. Awake and Start run
// once, before the first Update of an object that is shown; Update runs every frame while
// shown and enabled; OnDestroy runs when the object is destroyed.
class Behaviour : public Component {
 public:
  const char* TypeName() const override;
  bool IsBehaviour() const override { return true; }
  // Behaviours hold app state and wiring; Instantiate does not copy them.
  std::unique_ptr<Component> Clone() const override { return nullptr; }

  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDestroy() {}
  // The engine time at which Update next has work (see Due.h): kDueNow, the default, for an
  // Update with work every frame; kNeverDue for one that only follows what input or another
  // step changed (the frames after those run anyway).
  virtual float NextDue() const { return kDueNow; }

  bool enabled = true;
  Engine& engine() const;

 private:
  friend class BehaviourRegistry;
  friend class Engine;
  const BehaviourType* type_ = nullptr;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyed_ = false;  // OnDestroy has run
};

}  // namespace vn::platform
