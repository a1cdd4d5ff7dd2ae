/*
 * Keeps the chosen index within the options and the caption's Text in step with it.
 * SetValueWithoutNotify stores the index and refreshes the caption; SetValue adds the change
 * actions on top.
 */
#include "platform/engine/Dropdown.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"

namespace vn::platform {

int Dropdown::Clamp(int value) const {
  // std::clamp needs an upper bound no lower than 0, which an empty list would not give.
  if (options_.empty()) return 0;
  return std::clamp(value, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::SetValue(int value) {
  const int clamped = Clamp(value);
  // Compared after clamping: with three options and 2 chosen, asking for 9 runs no actions.
  if (clamped == value_) return;
  SetValueWithoutNotify(clamped);
  RunActions(onValueChanged);
}

void Dropdown::SetValueWithoutNotify(int value) {
  value_ = Clamp(value);
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options_.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& options) {
  options_.insert(options_.end(), options.begin(), options.end());
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  if (!caption) return;
  if (auto* label = caption->GetComponent<Text>())
    label->text = options_.empty() ? std::string{} : options_[static_cast<size_t>(value_)];
}

void Dropdown::RemapReferences(const CloneMap& map) {
  caption = Remapped(map, caption);
}

void Dropdown::DumpState(nlohmann::json& out) const {
  out["options"] = options_;
  out["value"] = value_;
  out["interactable"] = interactable;
}

}  // namespace vn::platform
