/*
 * Carries a scene load through read, build and install, one stage per Step, with a single pending
 * slot that a newer request overwrites. A direct load outside a frame goes straight to Install;
 * one made during a frame or an install enters the slot already built. Install is the one place
 * where the active scene changes.
 */
#include "platform/engine/SceneManager.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"

namespace vn::platform {

namespace {

std::string ReadSceneText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open scene file " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// A load in progress: read the file, build the objects, then replace the scene.
struct SceneManager::Pending {
  std::string name;
  std::shared_ptr<AsyncOperation> operation;
  // 0 reads the text, 1 builds the objects, 2 installs; a scene that is already built starts at 2.
  int stage = 0;
  std::string text;
  std::unique_ptr<Scene> scene;
};

SceneManager::SceneManager(Engine& engine, std::filesystem::path scenesDir)
    : engine_(engine), scenesDir_(std::move(scenesDir)) {}

const std::string& SceneManager::activeSceneName() const {
  // Static, so that a reference can be returned while no scene is active.
  static const std::string none;
  return active_ ? active_->name : none;
}

void SceneManager::LoadScene(const std::string& name) {
  LoadScene(LoadSceneFile(engine_, (scenesDir_ / (name + ".json")).string()));
}

void SceneManager::LoadScene(std::unique_ptr<Scene> scene) {
  if (engine_.inFrame() || installing_) {
    pending_ = std::make_shared<Pending>();
    pending_->name = scene->name;
    pending_->operation = std::make_shared<AsyncOperation>();
    pending_->scene = std::move(scene);
    pending_->stage = 2;
    return;
  }
  Install(std::move(scene));
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  pending_ = std::make_shared<Pending>();
  pending_->name = name;
  pending_->operation = std::make_shared<AsyncOperation>();
  return pending_->operation;
}

void SceneManager::Step() {
  if (!pending_) return;
  // This second owner keeps the load alive once pending_ is reset or replaced during the install.
  auto pending = pending_;
  try {
    switch (pending->stage) {
      case 0:
        pending->text = ReadSceneText(scenesDir_ / (pending->name + ".json"));
        pending->operation->progress = 0.3f;
        pending->stage = 1;
        return;
      case 1:
        pending->scene = BuildScene(
            engine_,
            ParseSceneText(pending->text, (scenesDir_ / (pending->name + ".json")).string()));
        pending->scene->name = pending->name;
        pending->operation->progress = 0.9f;
        pending->stage = 2;
        return;
      default:
        // Emptied before Install: a load requested by a callback in there lands in pending_, and a
        // reset afterwards would discard it.
        pending_.reset();
        Install(std::move(pending->scene));
        pending->operation->progress = 1.0f;
        pending->operation->isDone = true;
        return;
    }
  } catch (const std::exception& e) {
    pending_.reset();
    engine_.log().Write("scene \"" + pending->name + "\" failed to load: " + e.what());
  }
}

void SceneManager::Install(std::unique_ptr<Scene> scene) {
  // A load asked for by an OnDestroy here waits for the next step.
  installing_ = true;
  if (active_)
    for (auto& root : active_->roots) engine_.ForgetBehaviours(*root);
  installing_ = false;
  for (auto& root : scene->roots) root->SetEngineRecursive(&engine_);
  // After the swap `scene` holds the old scene, so its objects are freed with active_ already on
  // the new one. DropStale follows because it clears what was queued for the freed objects.
  std::swap(active_, scene);
  scene.reset();
  engine_.DropStale();
  engine_.AwakeNew();
}

}  // namespace vn::platform
