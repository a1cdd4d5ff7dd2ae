/*
 * Renders an error as JSON text and maps its status name to a numeric code.
 */
#include "speechd/ApiError.h"

#include <map>

#include <nlohmann/json.hpp>

namespace vn::speechd {

std::string ApiError::Body() const {
  // dump() throws if the message or status is not valid UTF-8.
  return nlohmann::json{{"error", {{"code", code}, {"message", what()}, {"status", status}}}}
      .dump();
}

int ApiError::RpcCode() const {
  static const std::map<std::string, int> codes = {
      {"INVALID_ARGUMENT", 3},   {"NOT_FOUND", 5}, {"PERMISSION_DENIED", 7},
      {"RESOURCE_EXHAUSTED", 8}, {"INTERNAL", 13}, {"UNAVAILABLE", 14},
  };
  auto it = codes.find(status);
  // A status outside the table gives 2, UNKNOWN in google.rpc.Code.
  return it == codes.end() ? 2 : it->second;
}

}  // namespace vn::speechd
