/*
 * Writes a scroll viewport's offset, shortened by ShortFloat, into its JSON dump.
 */
#include "platform/engine/ScrollRect.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Math.h"

namespace vn::platform {

void ScrollRect::DumpState(nlohmann::json& out) const {
  out["offset"] = ShortFloat(offset);
}

}  // namespace vn::platform
