#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Scene.h"

namespace vn::platform {

class Engine;

// Builds a scene from its JSON description: objects with names, active flags, anchors, components,
// children; behaviours with their wired fields; controls with their bound actions.
// Throws std::runtime_error naming the object for anything it cannot build.
std::unique_ptr<Scene> LoadSceneFile(Engine& engine, const std::string& path);
std::unique_ptr<Scene> BuildScene(Engine& engine, const nlohmann::json& doc);

}  // namespace vn::platform
