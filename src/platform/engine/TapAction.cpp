#include "platform/engine/TapAction.h"

#include "platform/engine/Behaviour.h"

namespace vn::platform {

void RunActions(const std::vector<TapAction>& actions) {
  // A copy, not a reference: an action may rebind the list it was started from.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::vector<TapAction> snapshot = actions;
  for (const auto& action : snapshot) {
    // Resolved per action: an earlier one may have destroyed this one's target.
    if (Behaviour* target = action.target.get(); target && action.run) action.run(*target);
  }
}

}  // namespace vn::platform
