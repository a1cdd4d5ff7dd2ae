#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace vn::platform {

enum class HorizontalAlign { Left, Center, Right };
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
};

}  // namespace vn::platform
