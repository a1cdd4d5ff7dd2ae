/*
 * Keeps a share request in memory: each setter writes one member and returns the same object, so
 * calls can be chained, and the text extras sit in a map that is read back by name.
 */
#include "platform/android/Intent.h"

namespace vn::platform {

const std::string Intent::ACTION_SEND = "voicenotes.intent.action.SEND";
const std::string Intent::EXTRA_SUBJECT = "voicenotes.intent.extra.SUBJECT";
const std::string Intent::EXTRA_TEXT = "voicenotes.intent.extra.TEXT";

Intent& Intent::setAction(const std::string& action) {
  action_ = action;
  return *this;
}

Intent& Intent::setType(const std::string& type) {
  type_ = type;
  return *this;
}

Intent& Intent::putExtra(const std::string& name, const std::string& value) {
  // A second value under the same name replaces the first.
  extras_[name] = value;
  return *this;
}

std::string Intent::getStringExtra(const std::string& name) const {
  auto it = extras_.find(name);
  return it == extras_.end() ? std::string() : it->second;
}

}  // namespace vn::platform
