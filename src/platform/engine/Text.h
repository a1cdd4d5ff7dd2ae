#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace vn::platform {

enum class HorizontalAlign { Left, Center, Right };
// Auto: the direction of the text's first strong character.
enum class TextDirection { Auto, LeftToRight, RightToLeft };
enum class VerticalAlign { Top, Middle, Bottom };

// A text label drawn inside its object's rectangle.
class Text final : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::Text;
  Text() : Component(kKind) {}
  const char* TypeName() const override { return "Text"; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Text>(*this); }
  bool AssignFrom(const Component& other) override { return AssignAs(*this, other); }
  void DumpState(nlohmann::json& out) const override;

  std::string text;
  float fontSize = 36.0f;  // canvas units
  Color color{0.1f, 0.1f, 0.1f, 1.0f};
  HorizontalAlign horizontal = HorizontalAlign::Center;
  VerticalAlign vertical = VerticalAlign::Middle;
  bool bold = false;
  bool wrap = true;
  TextDirection direction = TextDirection::Auto;
  // A scrollable label longer than its rectangle is drawn clipped to it, moved up by
  // `scrollOffset` canvas units, and the wheel scrolls it. The window keeps the offset within
  // the text; kScrollToEnd shows its end.
  bool scrollable = false;
  float scrollOffset = 0.0f;
  static constexpr float kScrollToEnd = 1e30f;
};

}  // namespace vn::platform
