#include "screen/Register.h"

#include "platform/engine/BehaviourRegistry.h"
#include "screen/UI.h"

namespace vn {

void RegisterScreenBehaviours(platform::BehaviourRegistry& registry) {
  registry.Add<UI>("UI");
}

}  // namespace vn
