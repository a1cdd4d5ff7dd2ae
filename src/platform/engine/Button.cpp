/*
 * Adds the button's interactable flag to its object's state dump.
 */
#include "platform/engine/Button.h"

#include <nlohmann/json.hpp>

namespace vn::platform {

void Button::DumpState(nlohmann::json& out) const {
  out["interactable"] = interactable;
}

}  // namespace vn::platform
