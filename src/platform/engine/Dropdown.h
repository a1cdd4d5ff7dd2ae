#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/TapAction.h"

namespace vn::platform {

// A choice among options; the caption (a Text) shows the chosen option. A change of the value
// runs the change actions.
class Dropdown final : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::Dropdown;
  Dropdown() : Component(kKind) {}
  const char* TypeName() const override { return "Dropdown"; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Dropdown>(*this); }
  bool AssignFrom(const Component& other) override { return AssignAs(*this, other); }
  void RemapReferences(const CloneMap& map) override;
  void DumpState(nlohmann::json& out) const override;

  int value() const { return value_; }
  // Clamped to the options; runs the change actions when the value changes.
  void SetValue(int value);
  void SetValueWithoutNotify(int value);
  void ClearOptions();
  void AddOptions(const std::vector<std::string>& options);
  const std::vector<std::string>& options() const { return options_; }
  void RefreshShownValue();

  Handle<GameObject> caption;
  bool interactable = true;
  std::vector<TapAction> onValueChanged;

 private:
  int Clamp(int value) const;
  std::vector<std::string> options_;
  int value_ = 0;
};

}  // namespace vn::platform
