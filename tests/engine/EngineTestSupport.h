/*
 * Gives the engine tests a scene to run and a behaviour to observe. Probe counts its hooks and
 * hits, ProbeRegistry makes it known to scene JSON under the name "Probe", and EngineFixture loads
 * a parsed scene into an engine that uses that registry.
 */
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"

namespace vn::test {

// A behaviour that records its hooks and offers two tap actions.
class Probe : public platform::Behaviour {
 public:
  void Awake() override { ++awakes; }
  void Start() override { ++starts; }
  void Update() override { ++updates; }
  void OnDestroy() override { ++destroys; }
  void Hit() { ++hits; }
  void DestroyChildren();

  platform::Handle<platform::GameObject> list;
  int awakes = 0, starts = 0, updates = 0, destroys = 0, hits = 0;
};

inline platform::BehaviourRegistry& ProbeRegistry() {
  // Built once and kept for the whole run, because engines are given only a pointer to it.
  static platform::BehaviourRegistry registry = [] {
    platform::BehaviourRegistry r;
    r.Add<Probe>("Probe")
        .Field("list", &Probe::list)
        .Action("Hit", &Probe::Hit)
        .Action("DestroyChildren", &Probe::DestroyChildren);
    return r;
  }();
  return registry;
}

inline void Probe::DestroyChildren() {
  // Starts at 1 to spare the first child. Counting upwards works because Destroy leaves the
  // children in place until the frame ends.
  for (size_t i = 1; i < list->childCount(); ++i) engine().Destroy(list->GetChild(i));
}

// An engine with a scene built from inline JSON.
struct EngineFixture {
  explicit EngineFixture(const nlohmann::json& scene)
      : engine(platform::EngineOptions{{}, &ProbeRegistry()}) {
    engine.scenes().LoadScene(platform::BuildScene(engine, scene));
  }
  platform::Engine engine;
};

}  // namespace vn::test
