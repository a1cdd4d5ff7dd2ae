#pragma once

#include <string>
#include <utility>

namespace vn::platform {

// What a call that can fail at run time gives back instead of throwing: whether it worked and,
// when not, what failed, for the log or the user. The callers are frame steps, which must go on
// after a failure.
struct Result {
  bool ok = true;
  std::string error;

  static Result Failure(std::string error) { return {false, std::move(error)}; }
  explicit operator bool() const { return ok; }
};

}  // namespace vn::platform
