/*
 * Registers the behaviours lng and start under their names, and two methods of start as actions
 * callable by name.
 */
#include "core/Register.h"

#include <nlohmann/json.hpp>

#include "core/lng.h"
#include "core/start.h"
#include "platform/engine/BehaviourRegistry.h"

namespace vn {

void RegisterCoreBehaviours(platform::BehaviourRegistry& registry) {
  registry.Add<lng>("lng");
  registry.Add<start>("start")
      .Action("LoadLevel", &start::LoadLevel)
      .Action("btnSave", &start::btnSave);
}

}  // namespace vn
