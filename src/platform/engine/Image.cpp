/*
 * Writes an image's colour, and its sprite name when set, to JSON; the corner radius is left out.
 */
#include "platform/engine/Image.h"

#include <nlohmann/json.hpp>

namespace vn::platform {

void Image::DumpState(nlohmann::json& out) const {
  out["color"] = {ShortFloat(color.r), ShortFloat(color.g), ShortFloat(color.b),
                  ShortFloat(color.a)};
  if (!sprite.empty()) out["sprite"] = sprite;
}

}  // namespace vn::platform
