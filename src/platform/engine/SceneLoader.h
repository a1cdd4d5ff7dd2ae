#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Scene.h"

namespace vn::platform {

class Engine;

// Limits on a scene file, so a hostile one fails with a message instead of taking the memory or
// the stack: JSON nesting (an object level takes two: the object and its "children") and JSON
// objects in all (the scenes we ship hold a few hundred).
inline constexpr int kMaxSceneDepth = 128;
inline constexpr long kMaxSceneObjects = 100'000;

// Parses a scene file's text within those limits; errors name `source`.
nlohmann::json ParseSceneText(std::string_view text, const std::string& source);

// Builds a scene from its JSON description: objects with names, active flags, anchors, components,
// children; behaviours with their wired fields; controls with their bound actions.
// Throws std::runtime_error naming the object for anything it cannot build.
std::unique_ptr<Scene> LoadSceneFile(Engine& engine, const std::string& path);
std::unique_ptr<Scene> BuildScene(Engine& engine, const nlohmann::json& doc);

}  // namespace vn::platform
