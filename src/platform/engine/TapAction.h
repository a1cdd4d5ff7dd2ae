#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Handle.h"

namespace vn::platform {

class Behaviour;

// One bound action: a named operation of a behaviour, as the scene file wires it. The target is
// looked up when the action runs; an action whose target is gone does nothing.
struct TapAction {
  std::string component;  // behaviour type name, for dumps and diagnostics
  std::string action;     // operation name
  Handle<Behaviour> target;
  std::function<void(Behaviour&)> run;
};

// Runs every bound action in order; actions may change the list's owner, so it runs a copy.
void RunActions(const std::vector<TapAction>& actions);

}  // namespace vn::platform
