/*
 * Declares the function that adds the core layer's behaviours to a registry.
 */
#pragma once

namespace vn::platform {
class BehaviourRegistry;
}

namespace vn {

void RegisterCoreBehaviours(platform::BehaviourRegistry& registry);

}  // namespace vn
