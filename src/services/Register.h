/*
 * Declares the call that adds the services' behaviours to a registry.
 */
#pragma once

namespace vn::platform {
class BehaviourRegistry;
}

namespace vn {

void RegisterServiceBehaviours(platform::BehaviourRegistry& registry);

}  // namespace vn
