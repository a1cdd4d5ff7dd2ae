#include "platform/engine/RectTransform.h"

#include <nlohmann/json.hpp>

namespace vn::platform {

Rect RectTransform::Resolve(const Rect& parent) const {
  const float left = parent.x + anchorMin.x * parent.width + offsetMin.x;
  const float bottom = parent.y + anchorMin.y * parent.height + offsetMin.y;
  const float right = parent.x + anchorMax.x * parent.width + offsetMax.x;
  const float top = parent.y + anchorMax.y * parent.height + offsetMax.y;
  return Rect{left, bottom, right - left, top - bottom};
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  if (axis == Axis::Horizontal) {
    offsetMin.x = -size / 2.0f;
    offsetMax.x = size / 2.0f;
  } else {
    offsetMin.y = -size / 2.0f;
    offsetMax.y = size / 2.0f;
  }
}

void RectTransform::DumpState(nlohmann::json& out) const {
  out["anchorMin"] = {ShortFloat(anchorMin.x), ShortFloat(anchorMin.y)};
  out["anchorMax"] = {ShortFloat(anchorMax.x), ShortFloat(anchorMax.y)};
  if (offsetMin != Vector2{} || offsetMax != Vector2{}) {
    out["offsetMin"] = {ShortFloat(offsetMin.x), ShortFloat(offsetMin.y)};
    out["offsetMax"] = {ShortFloat(offsetMax.x), ShortFloat(offsetMax.y)};
  }
}

}  // namespace vn::platform
