#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace vn::platform {

// A filled rectangle in a colour, or a sprite (loaded by name) tinted by that colour.
class Image final : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::Image;
  Image() : Component(kKind) {}
  const char* TypeName() const override { return "Image"; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }
  bool AssignFrom(const Component& other) override { return AssignAs(*this, other); }
  void DumpState(nlohmann::json& out) const override;

  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  std::string sprite;         // empty: a plain colour fill
  float cornerRadius = 0.0f;  // canvas units; drawing hint for the player
};

}  // namespace vn::platform
