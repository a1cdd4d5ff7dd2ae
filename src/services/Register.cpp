/*
 * Makes AdmobUIManagerNEW known to a behaviour registry, under a name equal to its class name.
 */
#include "services/Register.h"

#include <nlohmann/json.hpp>

#include "platform/engine/BehaviourRegistry.h"
#include "services/AdmobUIManagerNEW.h"

namespace vn {

void RegisterServiceBehaviours(platform::BehaviourRegistry& registry) {
  registry.Add<AdmobUIManagerNEW>("AdmobUIManagerNEW");
}

}  // namespace vn
