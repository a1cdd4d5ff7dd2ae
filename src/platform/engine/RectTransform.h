#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace vn::platform {

// Rectangle layout by anchors: the anchors are fractions of the parent's rectangle, measured from
// its bottom-left corner; the offsets move the anchored edges by fixed amounts (canvas units).
class RectTransform : public Component {
 public:
  const char* TypeName() const override { return "RectTransform"; }
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<RectTransform>(*this);
  }
  void DumpState(nlohmann::json& out) const override;

  Vector2 anchorMin{0.0f, 0.0f};
  Vector2 anchorMax{1.0f, 1.0f};
  Vector2 offsetMin{0.0f, 0.0f};
  Vector2 offsetMax{0.0f, 0.0f};
  Vector3 localScale{1.0f, 1.0f, 1.0f};
  Vector3 localPosition{0.0f, 0.0f, 0.0f};

  // This object's rectangle inside a parent rectangle.
  Rect Resolve(const Rect& parent) const;

  enum class Axis { Horizontal, Vertical };
  // Makes the size along an axis relative to the anchors: the offsets of that axis are set so
  // that the rectangle is the anchor span plus `size`, centred on it.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
};

}  // namespace vn::platform
