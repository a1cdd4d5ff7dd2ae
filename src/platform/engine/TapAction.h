#pragma once

#include <functional>
#include <memory>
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

// A control's bound actions. Copies share one list until one of them is changed, so the many
// copies of a list row hold a single list of actions between them instead of one each.
class TapActions {
 public:
  TapActions() = default;
  explicit TapActions(std::vector<TapAction> actions);

  const std::vector<TapAction>& list() const;
  // The list to change, no longer shared with any copy.
  std::vector<TapAction>& Edit();
  void push_back(TapAction action) { Edit().push_back(std::move(action)); }

  bool empty() const { return list().empty(); }
  size_t size() const { return list().size(); }
  std::vector<TapAction>::const_iterator begin() const { return list().begin(); }
  std::vector<TapAction>::const_iterator end() const { return list().end(); }

 private:
  friend void RunActions(const TapActions& actions);
  std::shared_ptr<std::vector<TapAction>> shared_;
};

// Runs every bound action in order; actions may change the list's owner, so it runs a copy.
void RunActions(const std::vector<TapAction>& actions);
// The same for a control's list; the list it started from is kept alive and unchanged while it
// runs (an action that changes the control's list changes a copy of it).
void RunActions(const TapActions& actions);

}  // namespace vn::platform
