#include "platform/engine/Image.h"

#include <nlohmann/json.hpp>

namespace vn::platform {

void Image::DumpState(nlohmann::json& out) const {
  out["color"] = {color.r, color.g, color.b, color.a};
  if (!sprite.empty()) out["sprite"] = sprite;
}

}  // namespace vn::platform
