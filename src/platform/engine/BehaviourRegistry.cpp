/*
 * Looks up registered behaviour types by name and makes behaviours from them.
 */
#include "platform/engine/BehaviourRegistry.h"

namespace vn::platform {

const BehaviourType* BehaviourRegistry::Find(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

std::unique_ptr<Behaviour> BehaviourRegistry::Create(const std::string& name) const {
  const BehaviourType* type = Find(name);
  if (!type) return nullptr;
  auto behaviour = type->create();
  // Set after construction, so inside the constructor TypeName still says "Behaviour".
  behaviour->type_ = type;
  return behaviour;
}

}  // namespace vn::platform
