#pragma once

#include <string>

namespace vn::platform {

// The persistent key-value preference store: integer and text values by key. A key holds one
// value of one kind; reading it as the other kind gives the default.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  virtual int GetInt(const std::string& key, int defaultValue) const = 0;
  virtual std::string GetString(const std::string& key, const std::string& defaultValue) const = 0;
  virtual bool Has(const std::string& key) const = 0;
  // Each set is stored at once; false when the store refused it (for example, a full disk).
  virtual bool SetInt(const std::string& key, int value) = 0;
  virtual bool SetString(const std::string& key, const std::string& value) = 0;
};

}  // namespace vn::platform
