#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vn::platform {

class Behaviour;

// One bound action: a named operation of a behaviour, as the scene file wires it.
struct TapAction {
  std::string component;  // behaviour type name, for dumps and diagnostics
  std::string action;     // operation name
  Behaviour* target = nullptr;
  std::function<void()> run;
};

// Runs every bound action in order; actions may change the list's owner, so it runs a copy.
void RunActions(const std::vector<TapAction>& actions);

}  // namespace vn::platform
