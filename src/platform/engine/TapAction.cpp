#include "platform/engine/TapAction.h"

#include "platform/engine/Behaviour.h"

namespace vn::platform {

namespace {

void RunEach(const std::vector<TapAction>& actions) {
  for (const auto& action : actions) {
    // Resolved per action: an earlier one may have destroyed this one's target.
    if (Behaviour* target = action.target.get(); target && action.run) action.run(*target);
  }
}

}  // namespace

TapActions::TapActions(std::vector<TapAction> actions)
    : shared_(std::make_shared<std::vector<TapAction>>(std::move(actions))) {}

const std::vector<TapAction>& TapActions::list() const {
  static const std::vector<TapAction> kNone;
  return shared_ ? *shared_ : kNone;
}

std::vector<TapAction>& TapActions::Edit() {
  if (!shared_)
    shared_ = std::make_shared<std::vector<TapAction>>();
  else if (shared_.use_count() > 1)
    shared_ = std::make_shared<std::vector<TapAction>>(*shared_);
  return *shared_;
}

void RunActions(const std::vector<TapAction>& actions) {
  // A copy, not a reference: an action may rebind the list it was started from.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::vector<TapAction> snapshot = actions;
  RunEach(snapshot);
}

void RunActions(const TapActions& actions) {
  // Holding the list makes any change an action makes to its control's list go to a copy.
  const std::shared_ptr<std::vector<TapAction>> held = actions.shared_;
  if (held) RunEach(*held);
}

}  // namespace vn::platform
