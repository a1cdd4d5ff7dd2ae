#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/TapAction.h"

namespace vn::platform {

// A pressable control; a tap runs its bound actions when it is interactable.
class Button final : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::Button;
  Button() : Component(kKind) {}
  const char* TypeName() const override { return "Button"; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Button>(*this); }
  bool AssignFrom(const Component& other) override { return AssignAs(*this, other); }
  void DumpState(nlohmann::json& out) const override;

  bool interactable = true;
  TapActions onClick;  // copies share the same targets, and the list until one changes it
};

}  // namespace vn::platform
