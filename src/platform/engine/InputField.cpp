/*
 * Holds the field's text and mirrors it into the linked label, if there is one; SetText also runs
 * the change actions, after the label is updated.
 */
#include "platform/engine/InputField.h"

#include <nlohmann/json.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"

namespace vn::platform {

void InputField::SetText(std::string text) {
  // Setting the same text ends here, so an action that sets the value it was told of does not
  // recurse.
  if (text == text_) return;
  SetTextWithoutNotify(std::move(text));
  RunActions(onValueChanged);
}

void InputField::SetTextWithoutNotify(std::string text) {
  text_ = std::move(text);
  ShowText();
}

void InputField::ShowText() {
  if (!textComponent) return;
  if (auto* label = textComponent->GetComponent<Text>()) label->text = text_;
}

void InputField::RemapReferences(const CloneMap& map) {
  placeholder = Remapped(map, placeholder);
  textComponent = Remapped(map, textComponent);
}

void InputField::DumpState(nlohmann::json& out) const {
  out["text"] = text_;
  if (placeholder) {
    if (auto* label = placeholder->GetComponent<Text>()) out["placeholder"] = label->text;
  }
  out["interactable"] = interactable;
}

}  // namespace vn::platform
