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
// frame and replaces the active scene at the end of the frame it completes in.
class SceneManager {
 public:
  SceneManager(Engine& engine, std::filesystem::path scenesDir);

  const std::string& activeSceneName() const;
  Scene* activeScene() const { return active_.get(); }
  Scene& persistent() { return persistent_; }

  // Replaces the active scene now; throws std::runtime_error for a missing or bad scene file.
  void LoadScene(const std::string& name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  bool loading() const { return pending_ != nullptr; }

  // Advances a pending load; called by the engine at the end of every frame.
  void Step();

  void Install(std::unique_ptr<Scene> scene);
  const std::filesystem::path& scenesDir() const { return scenesDir_; }

 private:
  struct Pending;
  Engine& engine_;
  std::filesystem::path scenesDir_;
  std::unique_ptr<Scene> active_;
  Scene persistent_;
  std::shared_ptr<Pending> pending_;
};

}  // namespace vn::platform
