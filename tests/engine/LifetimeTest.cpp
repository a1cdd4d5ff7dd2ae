/*
 * Checks what happens to pointers, queued work and callbacks when the objects behind them go away,
 * mostly by replacing the old scene with a new one. Recorder behaviours count their updates,
 * destroys and hits by object name in a Tally that outlives the engine, so the counts can be read
 * after the behaviours are gone. The fixture loads the old scene and runs one frame before each
 * test. A test then leaves something pointing into that scene, calls Replace, runs another frame
 * and reads the counts.
 */
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Event.h"
#include "platform/engine/SceneLoader.h"

namespace vn::test {
namespace {

using nlohmann::json;
using platform::Engine;
using platform::GameObject;

// What behaviours did, kept outside them so it can be read after they are freed.
struct Tally {
  std::map<std::string, int> updates, destroys, hits;
};
// Recorders write through this without a check, so it must be set for as long as an engine with
// recorders exists.
Tally* tally = nullptr;

// Records its hooks by object name; Update runs a hook a test sets.
class Recorder : public platform::Behaviour {
 public:
  // The name is copied early so that later hooks can count under it without asking the object.
  void Awake() override { name_ = gameObject()->name(); }
  void Update() override {
    ++tally->updates[name_];
    if (onUpdate) onUpdate();
  }
  void OnDestroy() override { ++tally->destroys[name_]; }
  void Hit() { ++tally->hits[name_]; }

  platform::Handle<GameObject> peer;
  std::function<void()> onUpdate;

 private:
  std::string name_;
};

platform::BehaviourRegistry& Registry() {
  static platform::BehaviourRegistry registry = [] {
    platform::BehaviourRegistry r;
    r.Add<Recorder>("Recorder").Field("peer", &Recorder::peer).Action("Hit", &Recorder::Hit);
    return r;
  }();
  return registry;
}

// Old/Controller and Old/Button, whose tap hits the controller; Keep, a root that taps the
// controller of the scene it was loaded with and is wired to it.
json OldScene() {
  return json::parse(R"({"name": "old", "objects": [
    {"name": "Old", "children": [
      {"name": "Controller", "behaviours": [{"type": "Recorder"}]},
      {"name": "Button", "behaviours": [{"type": "Recorder"}],
       "button": {"onClick": [{"target": "Old/Controller", "component": "Recorder", "action": "Hit"}]}}]},
    {"name": "Keep", "behaviours": [{"type": "Recorder", "fields": {"peer": "Old/Controller"}}],
     "button": {"onClick": [{"target": "Old/Controller", "component": "Recorder", "action": "Hit"}]}}
  ]})");
}

json NewScene() {
  return json::parse(R"({"name": "new", "objects": [
    {"name": "New", "behaviours": [{"type": "Recorder"}]}]})");
}

class EngineLifetime : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override {
    // The engine goes first: destroying it runs OnDestroy on the behaviours still alive, and those
    // write to the tally.
    engine_.reset();
    tally = nullptr;
  }
  void Start() {
    // The previous engine must be gone before the counts are cleared, or its last OnDestroy calls
    // would land in the new tally. Tests that loop over cases call this again for a new start.
    engine_.reset();
    tally_ = {};
    tally = &tally_;
    engine_ = std::make_unique<Engine>(platform::EngineOptions{{}, &Registry()});
    engine_->scenes().LoadScene(platform::BuildScene(*engine_, OldScene()));
    // One frame lets the recorders wake and update once, so tests begin with a running scene.
    engine_->RunFrame(kFrame);
  }

  void Replace() { engine_->scenes().LoadScene(platform::BuildScene(*engine_, NewScene())); }
  GameObject* At(const char* path) const { return engine_->FindPath(path); }

  static constexpr float kFrame = 1.0f / 60.0f;
  // Declared before the engine, so it is destroyed after it.
  Tally tally_;
  std::unique_ptr<Engine> engine_;
};

// Each case leaves something pointing into the old scene, replaces it and runs a frame.
TEST_F(EngineLifetime, WhatPointsIntoAReplacedSceneIsSkipped) {
  struct Case {
    const char* name;
    std::function<void(Engine&)> before;
  } cases[] = {
      {"destroy queued", [](Engine& e) { e.Destroy(e.FindPath("Old/Controller")); }},
      {"tap queued", [](Engine& e) { e.QueueTap(e.FindPath("Old/Button")); }},
      {"survivor taps", [](Engine& e) { e.DontDestroyOnLoad(e.FindPath("Keep")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    c.before(*engine_);
    Replace();
    // Keep is still there only in the case that marked it to survive. Its button is wired to the
    // old controller, so this tap has a target that no longer exists.
    if (GameObject* keep = At("Keep")) engine_->QueueTap(keep);
    engine_->RunFrame(kFrame);
    EXPECT_EQ(tally_.hits["Controller"], 0);
    // Exactly one, even where a destroy was already queued when the scene was replaced.
    EXPECT_EQ(tally_.destroys["Controller"], 1);
    EXPECT_EQ(engine_->scenes().activeSceneName(), "new");
  }
}

TEST_F(EngineLifetime, OnDestroyRunsOnceOnDestroyAndOnReplacement) {
  engine_->Destroy(At("Old/Button"));
  engine_->RunFrame(kFrame);
  EXPECT_EQ(tally_.destroys, (std::map<std::string, int>{{"Button", 1}}));
  engine_->Destroy(At("Old/Controller"));  // still pending when the scene goes
  Replace();
  engine_->RunFrame(kFrame);
  // Button does not count again when its scene goes, and Controller counts once although it was
  // both destroyed and replaced. New is absent because it is still alive.
  EXPECT_EQ(tally_.destroys,
            (std::map<std::string, int>{{"Button", 1}, {"Controller", 1}, {"Keep", 1}}));
  // Shutting the engine down also runs the hook for what is left in the current scene.
  engine_.reset();
  EXPECT_EQ(tally_.destroys["New"], 1);
}

TEST_F(EngineLifetime, WiredFieldOfASurvivorLetsGoOfTheReplacedScene) {
  engine_->DontDestroyOnLoad(At("Keep"));
  auto* keeper = At("Keep")->GetComponent<Recorder>();
  // Makes sure the field was wired to begin with, so that the null at the end means something.
  ASSERT_EQ(keeper->peer, At("Old/Controller"));
  Replace();
  engine_->RunFrame(kFrame);
  EXPECT_EQ(keeper->peer, nullptr);
}

TEST_F(EngineLifetime, SceneReplacedFromAnUpdateWaitsForTheEndOfTheFrame) {
  auto* controller = At("Old/Controller")->GetComponent<Recorder>();
  const int buttonUpdates = tally_.updates["Button"];
  bool sawOld = false;
  controller->onUpdate = [&] {
    engine_->scenes().LoadScene(platform::BuildScene(*engine_, NewScene()));
    // Asked right after LoadScene returns, from inside the update: the old scene must still be the
    // one that lookups see.
    sawOld = engine_->FindPath("Old/Button") != nullptr;
  };
  engine_->RunFrame(kFrame);
  EXPECT_TRUE(sawOld);
  EXPECT_EQ(tally_.updates["Button"], buttonUpdates + 1);  // the frame went on over the old scene
  EXPECT_EQ(engine_->scenes().activeSceneName(), "new");
}

// Gets past its first step, so the exception comes when a frame resumes it and not out of
// StartCoroutine.
platform::Coroutine ThrowsOnSecondStep() {
  co_yield 0.0f;
  throw std::runtime_error("routine gave up");
}

// An exception out of one behaviour is logged with its name; the frame and later frames go on.
TEST_F(EngineLifetime, ExceptionOutOfABehaviourIsLoggedWithItsName) {
  struct Case {
    const char* name;
    std::function<void(Engine&, Recorder&)> arm;
    const char* message;
  } cases[] = {
      {"update",
       [](Engine&, Recorder& r) {
         r.onUpdate = [] { throw std::runtime_error("update gave up"); };
       },
       "update gave up"},
      {"coroutine", [](Engine& e, Recorder& r) { e.StartCoroutine(&r, ThrowsOnSecondStep()); },
       "routine gave up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    c.arm(*engine_, *At("Old/Controller")->GetComponent<Recorder>());
    const int before = tally_.updates["Button"];
    // The update throws in all three frames, so this also shows that one failure does not spoil
    // the next frame.
    for (int i = 0; i < 3; ++i) ASSERT_NO_THROW(engine_->RunFrame(kFrame));
    // Button comes after Controller in the scene, so it keeps updating only if the exception does
    // not cut the frame short.
    EXPECT_EQ(tally_.updates["Button"], before + 3);
    bool logged = false;
    // The behaviour's type name and the message must be in the same line, so that a reader can
    // tell who failed.
    for (const auto& line : engine_->log().all())
      logged = logged || (line.find("Recorder") != std::string::npos &&
                          line.find(c.message) != std::string::npos);
    EXPECT_TRUE(logged);
  }
}

TEST(EnginePollers, OneRemovedDuringAFrameDoesNotRunLaterInIt) {
  Engine e(platform::EngineOptions{{}, &Registry()});
  int laterRuns = 0, selfRuns = 0;
  // Captured by reference, since each id is known only after AddPoller has returned.
  int later = 0, self = 0;
  auto state = std::make_shared<int>(7);
  self = e.AddPoller([&, state] {
    e.RemovePoller(self);
    e.RemovePoller(later);
    selfRuns += *state;  // its own captures stay valid while it runs
  });
  later = e.AddPoller([&] { ++laterRuns; });
  // Leaves the poller's capture as the last owner of the 7. If removal destroyed the callback at
  // once, reading it after RemovePoller would touch freed memory.
  state.reset();
  e.RunFrame(0.1f);
  e.RunFrame(0.1f);
  // 7 and not 14: the poller ran in the first frame and was gone by the second.
  EXPECT_EQ(selfRuns, 7);
  EXPECT_EQ(laterRuns, 0);
}

TEST_F(EngineLifetime, SubscriptionOfAReplacedBehaviourEndsWithIt) {
  engine_->DontDestroyOnLoad(At("Keep"));
  platform::Event<int> event;
  int received = 0;
  auto* controller = At("Old/Controller")->GetComponent<Recorder>();
  // The raw pointer is usable only because the subscription ends with the behaviour it was made
  // for.
  event.Subscribe(*controller, [controller, &received](int n) {
    controller->Hit();
    received += n;
  });
  event.Subscribe(*At("Keep")->GetComponent<Recorder>(),
                  [&received](int n) { received += 10 * n; });
  event.Raise(1);
  Replace();
  engine_->RunFrame(kFrame);
  event.Raise(2);
  // The first raise reaches both handlers, 1 + 10. The second reaches only Keep's, 10 * 2, as the
  // controller left with its scene.
  EXPECT_EQ(received, 1 + 10 + 20);
  EXPECT_EQ(tally_.hits["Controller"], 1);
}

TEST(EngineServices, OneHandedOutOutlivesItsReplacement) {
  platform::Services services;
  services.Set(std::make_shared<std::string>("first"));
  auto held = services.Get<std::string>();
  // Replaces the first string, since services are looked up by type. The caller's shared pointer
  // keeps the old one alive.
  services.Set(std::make_shared<std::string>("second"));
  EXPECT_EQ(*held, "first");
  EXPECT_EQ(*services.Get<std::string>(), "second");
}

}  // namespace
}  // namespace vn::test
