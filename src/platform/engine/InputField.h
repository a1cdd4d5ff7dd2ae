#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/TapAction.h"

namespace vn::platform {

// An editable text. `textComponent` (a Text below the field) shows the text, `placeholder`
// (a Text) shows while the text is empty. Every change of the text, by typing or by code,
// runs the change actions.
class InputField final : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::InputField;
  InputField() : Component(kKind) {}
  const char* TypeName() const override { return "InputField"; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<InputField>(*this); }
  bool AssignFrom(const Component& other) override { return AssignAs(*this, other); }
  void RemapReferences(const CloneMap& map) override;
  void DumpState(nlohmann::json& out) const override;

  const std::string& text() const { return text_; }
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);

  Handle<GameObject> placeholder;
  Handle<GameObject> textComponent;
  bool multiline = false;
  // Text the app adds is read from the end: the window keeps a changed text's end in view.
  bool followEnd = false;
  bool interactable = true;
  // Set by the app to give the field the keyboard (the window does, once the field is shown,
  // and clears it); headless runs have no keyboard to give.
  bool focusWanted = false;
  std::vector<TapAction> onValueChanged;

 private:
  void ShowText();
  std::string text_;
};

}  // namespace vn::platform
