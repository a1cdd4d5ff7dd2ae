/*
 * Redirects a copied reference to the matching copy, or leaves it alone.
 */
#include "platform/engine/Component.h"

namespace vn::platform {

GameObject* Remapped(const CloneMap& map, GameObject* original) {
  if (!original) return nullptr;
  auto it = map.find(original);
  return it == map.end() ? original : it->second;
}

}  // namespace vn::platform
