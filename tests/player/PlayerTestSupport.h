/*
 * Lets a test work a small scene through the real window and read back what the controls did.
 * WindowFixture builds the scene from JSON in an engine, puts a shown SceneView over it and steps
 * it a frame at a time. Scene actions are bound to Probe by name through ProbeRegistry, so a click
 * in the window ends in one of its counters, which the test reads through probe().
 */
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QPoint>
#include <QTest>
#include <nlohmann/json.hpp>

#include "platform/engine/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"
#include "player/SceneView.h"

namespace vn::test {

// Records what the scene's controls did to it.
class Probe : public platform::Behaviour {
 public:
  void Update() override {
    if (engine().input().GetKeyDown(platform::KeyCode::Escape)) ++escapeDowns;
    if (engine().input().GetKey(platform::KeyCode::Escape)) ++escapeHeldFrames;
  }
  void Hit() {
    ++hits;
    // Nothing may be selected at the time of a hit; the name is then emptied, so an earlier tap is
    // not mistaken for this one.
    auto* selected = engine().eventSystem().currentSelectedGameObject;
    lastTapped = selected ? selected->name() : "";
  }
  void Changed() { ++changes; }
  void ShowModal() { modal->SetActive(true); }
  void CloseModal() { modal->SetActive(false); }
  void Click() {
    if (auto* source = sound ? sound->GetComponent<platform::AudioSource>() : nullptr)
      source->Play();
  }

  platform::Handle<platform::GameObject> modal;
  platform::Handle<platform::GameObject> sound;
  int hits = 0, changes = 0, escapeDowns = 0, escapeHeldFrames = 0;
  std::string lastTapped;
};

// The registry is static because each engine is given its address: it has to outlive every
// fixture.
inline platform::BehaviourRegistry& ProbeRegistry() {
  static platform::BehaviourRegistry registry = [] {
    platform::BehaviourRegistry r;
    r.Add<Probe>("Probe")
        .Field("modal", &Probe::modal)
        .Field("sound", &Probe::sound)
        .Action("Hit", &Probe::Hit)
        .Action("Changed", &Probe::Changed)
        .Action("ShowModal", &Probe::ShowModal)
        .Action("CloseModal", &Probe::CloseModal)
        .Action("Click", &Probe::Click);
    return r;
  }();
  return registry;
}

// An engine on an inline scene and the real window over it, shown on the offscreen platform.
struct WindowFixture {
  explicit WindowFixture(const nlohmann::json& scene, QSize size = {540, 960})
      : engine(platform::EngineOptions{{}, &ProbeRegistry()}) {
    engine.scenes().LoadScene(platform::BuildScene(engine, scene));
    engine.RunFrame(1.0f / 60.0f);
    view = std::make_unique<player::SceneView>(engine,
                                               std::filesystem::path(VN_SOURCE_DIR) / "assets");
    view->resize(size);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->Refresh();
  }

  void Frame() { view->Step(1.0f / 60.0f); }

  platform::GameObject* At(const std::string& path) const {
    platform::GameObject* object = engine.FindPath(path);
    EXPECT_NE(object, nullptr) << path;
    return object;
  }
  // The centre of a shown object in window pixels.
  QPoint Centre(const std::string& path) const {
    const QRectF* rect = view->layout().RectOf(At(path));
    EXPECT_NE(rect, nullptr) << path << " is not shown";
    return rect ? rect->center().toPoint() : QPoint();
  }
  // The scene has to hold a Probe on Canvas/Controller, since the result is dereferenced at once.
  Probe& probe() const { return *At("Canvas/Controller")->GetComponent<Probe>(); }

  // Declared before the view, which is built on it, so that the view is destroyed first.
  platform::Engine engine;
  std::unique_ptr<player::SceneView> view;
};

}  // namespace vn::test
