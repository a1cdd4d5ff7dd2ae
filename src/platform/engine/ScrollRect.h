#pragma once

#include "platform/engine/Component.h"

namespace vn::platform {

// A viewport: its children are drawn clipped to the object's rectangle and moved up by `offset`
// (canvas units), so rows laid out below the bottom edge can be scrolled into view. Layout stays
// as the anchors say; only drawing and hit-testing follow the offset.
class ScrollRect final : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::ScrollRect;
  ScrollRect() : Component(kKind) {}
  const char* TypeName() const override { return "ScrollRect"; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<ScrollRect>(*this); }
  bool AssignFrom(const Component& other) override { return AssignAs(*this, other); }
  void DumpState(nlohmann::json& out) const override;

  float offset = 0.0f;  // 0: the top of the content at the top of the viewport
};

}  // namespace vn::platform
