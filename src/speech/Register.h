#pragma once

namespace vn::platform {
class BehaviourRegistry;
}

namespace vn {

// Registers the behaviour types of the speech subsystem.
void RegisterSpeechBehaviours(platform::BehaviourRegistry& registry);

}  // namespace vn
