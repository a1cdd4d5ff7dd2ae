/*
 * Declares the one function that registers the screen behaviours.
 */
#pragma once

namespace vn::platform {
class BehaviourRegistry;
}

namespace vn {

void RegisterScreenBehaviours(platform::BehaviourRegistry& registry);

}  // namespace vn
