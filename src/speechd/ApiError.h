#pragma once

#include <stdexcept>
#include <string>

namespace vn::speechd {

// An error answer in the service's shape: {"error":{"code":…,"message":…,"status":…}}.
struct ApiError : std::runtime_error {
  ApiError(int httpCode, std::string statusName, const std::string& message)
      : std::runtime_error(message), code(httpCode), status(std::move(statusName)) {}

  int code;
  std::string status;

  std::string Body() const;
  // The numeric code of `status` that operation errors carry (google.rpc.Code).
  int RpcCode() const;
};

inline ApiError InvalidArgument(const std::string& message) {
  return ApiError(400, "INVALID_ARGUMENT", message);
}

}  // namespace vn::speechd
