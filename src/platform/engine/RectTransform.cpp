/*
 * Turns anchors and offsets into a rectangle, reports changes to the owning object and writes the
 * anchors and offsets out for dumps.
 */
#include "platform/engine/RectTransform.h"

#include <nlohmann/json.hpp>

#include "platform/engine/GameObject.h"

namespace vn::platform {

Rect RectTransform::Resolve(const Rect& parent) const {
  // With parent x 100 and width 200, both x anchors at 0.5 and offsets -20 and 20, left is 180,
  // right is 220 and the width 40.
  const float left = parent.x + anchorMin_.x * parent.width + offsetMin_.x;
  const float bottom = parent.y + anchorMin_.y * parent.height + offsetMin_.y;
  const float right = parent.x + anchorMax_.x * parent.width + offsetMax_.x;
  const float top = parent.y + anchorMax_.y * parent.height + offsetMax_.y;
  return Rect{left, bottom, right - left, top - bottom};
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  if (axis == Axis::Horizontal) {
    SetOffsetMin({-size / 2.0f, offsetMin_.y});
    SetOffsetMax({size / 2.0f, offsetMax_.y});
  } else {
    SetOffsetMin({offsetMin_.x, -size / 2.0f});
    SetOffsetMax({offsetMax_.x, size / 2.0f});
  }
}

void RectTransform::Changed() {
  // Without an owner there is nothing to stamp, and the setter just stores the value.
  if (GameObject* owner = gameObject()) owner->MarkChanged();
}

void RectTransform::DumpState(nlohmann::json& out) const {
  out["anchorMin"] = {ShortFloat(anchorMin_.x), ShortFloat(anchorMin_.y)};
  out["anchorMax"] = {ShortFloat(anchorMax_.x), ShortFloat(anchorMax_.y)};
  // Both offsets are written as soon as either is non-zero, and neither when both are zero.
  if (offsetMin_ != Vector2{} || offsetMax_ != Vector2{}) {
    out["offsetMin"] = {ShortFloat(offsetMin_.x), ShortFloat(offsetMin_.y)};
    out["offsetMax"] = {ShortFloat(offsetMax_.x), ShortFloat(offsetMax_.y)};
  }
}

}  // namespace vn::platform
