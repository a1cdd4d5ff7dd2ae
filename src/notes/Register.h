/*
 * Declares the registration function, with the registry only forward-declared.
 */
#pragma once

namespace vn::platform {
class BehaviourRegistry;
}

namespace vn {

void RegisterNotesBehaviours(platform::BehaviourRegistry& registry);

}  // namespace vn
