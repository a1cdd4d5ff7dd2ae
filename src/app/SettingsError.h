#pragma once

#include <stdexcept>

namespace vn {

// A settings file that cannot be read or holds a bad value. The message names the file and the
// line and column, or the key; never a value, which may be the service key.
struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vn
