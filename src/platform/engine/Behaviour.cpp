/*
 * Gives a behaviour its registered type name and access to the engine that runs its object.
 */
#include "platform/engine/Behaviour.h"

#include <cassert>

#include "platform/engine/BehaviourRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace vn::platform {

const char* Behaviour::TypeName() const {
  return type_ ? type_->name.c_str() : "Behaviour";
}

Engine& Behaviour::engine() const {
  // Checked only in builds with assertions: call this once the object belongs to an engine.
  assert(gameObject() && gameObject()->engine());
  return *gameObject()->engine();
}

}  // namespace vn::platform
