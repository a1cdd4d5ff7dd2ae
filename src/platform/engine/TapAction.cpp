#include "platform/engine/TapAction.h"

namespace vn::platform {

void RunActions(const std::vector<TapAction>& actions) {
  const std::vector<TapAction> snapshot = actions;
  for (const auto& action : snapshot)
    if (action.run) action.run();
}

}  // namespace vn::platform
