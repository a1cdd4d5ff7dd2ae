#pragma once

#include <map>
#include <string>

namespace vn::platform {

// A request handed to the current activity: an action, a content type and named text extras.
// The setters return the intent, as the platform's do; callers may ignore the result.
class Intent {
 public:
  static const std::string ACTION_SEND;
  static const std::string EXTRA_SUBJECT;
  static const std::string EXTRA_TEXT;

  Intent& setAction(const std::string& action);
  Intent& setType(const std::string& type);
  Intent& putExtra(const std::string& name, const std::string& value);

  const std::string& getAction() const { return action_; }
  const std::string& getType() const { return type_; }
  // The extra of that name, or the empty text when there is none.
  std::string getStringExtra(const std::string& name) const;
  bool hasExtra(const std::string& name) const { return extras_.count(name) > 0; }

 private:
  std::string action_;
  std::string type_;
  std::map<std::string, std::string> extras_;
};

}  // namespace vn::platform
