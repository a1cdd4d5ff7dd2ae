/*
 * Writes a label's string and font size into its JSON dump.
 */
#include "platform/engine/Text.h"

#include <nlohmann/json.hpp>

namespace vn::platform {

void Text::DumpState(nlohmann::json& out) const {
  out["text"] = text;
  out["fontSize"] = ShortFloat(fontSize);
}

}  // namespace vn::platform
