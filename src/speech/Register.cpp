#include "speech/Register.h"

#include "platform/engine/BehaviourRegistry.h"
#include "speech/VoxClient.h"

namespace vn {

void RegisterSpeechBehaviours(platform::BehaviourRegistry& registry) {
  registry.Add<VoxClient>("VoxClient");
}

}  // namespace vn
