/*
 * Finds the earliest engine time at which another frame is needed: the minimum over coroutines,
 * pollers and shown behaviours, with work already pending answering at once.
 */
#include <algorithm>

#include "platform/engine/Engine.h"

namespace vn::platform {

float Engine::NextDue() const {
  if (quitting_ || !pendingInput_.empty() || !destroyQueue_.empty() || scenes_.loading())
    return kDueNow;
  float due = kNeverDue;
  for (const auto& running : coroutines_) {
    if (!running.owner || running.routine.done()) continue;
    const float wait = running.routine.waiting();
    if (wait <= 0.0f) return kDueNow;
    // A coroutine's wait is relative to now: at time 10 with 2.5 left, the candidate is 12.5.
    due = std::min(due, time_.time + wait);
  }
  for (const auto& poller : pollers_) {
    if (!poller.due) return kDueNow;
    due = std::min(due, poller.due());
    if (due == kDueNow) return kDueNow;
  }
  std::vector<Handle<Behaviour>> shown;
  CollectShownBehaviours(shown);
  for (const auto& handle : shown) {
    const Behaviour* b = handle.get();
    if (!b || !b->enabled || b->gameObject()->destroyPending()) continue;
    // One that has not yet been awoken and started needs a frame before its own NextDue counts.
    if (!b->awoken_ || !b->started_) return kDueNow;
    due = std::min(due, b->NextDue());
    if (due == kDueNow) return kDueNow;
  }
  return due;
}

}  // namespace vn::platform
