#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Scene.h"

namespace vn::platform {

class Engine;

// Progress of an asynchronous scene load; done once the new scene has replaced the old one.
struct AsyncOperation {
  float progress = 0.0f;
  bool isDone = false;
};

// Scenes load from <scenes folder>/<name>.json. An asynchronous load advances one step per
// frame and replaces the active scene at the end of the frame it completes in. A replacement
// never happens inside a frame: asked for during one, it waits for the frame's end. It runs
// OnDestroy of every behaviour of the old scene once, then frees the old scene, and drops what
// was queued for its objects.
class SceneManager {
 public:
  SceneManager(Engine& engine, std::filesystem::path scenesDir);

  const std::string& activeSceneName() const;
  Scene* activeScene() const { return active_.get(); }
  Scene& persistent() { return persistent_; }

  // Replaces the active scene now, or at the end of the frame when called during one; throws
  // std::runtime_error for a missing or bad scene file.
  void LoadScene(const std::string& name);
  // The same with a scene already built (BuildScene).
  void LoadScene(std::unique_ptr<Scene> scene);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  bool loading() const { return pending_ != nullptr; }

  // Advances a pending load; called by the engine at the end of every frame.
  void Step();

  const std::filesystem::path& scenesDir() const { return scenesDir_; }

 private:
  struct Pending;
  void Install(std::unique_ptr<Scene> scene);
  Engine& engine_;
  std::filesystem::path scenesDir_;
  std::unique_ptr<Scene> active_;
  Scene persistent_;
  std::shared_ptr<Pending> pending_;
  bool installing_ = false;
};

}  // namespace vn::platform
