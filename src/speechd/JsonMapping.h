#pragma once

#include <nlohmann/json.hpp>

namespace vn::speechd {

// A recognize or long-running recognize body as the service's JSON mapping allows it, in the one
// form the reader expects: field names in lowerCamel (the snake_case names are accepted too),
// `null` fields left out, enums by name (their numbers are accepted too) and integers as numbers
// (a decimal string is accepted too). Throws ApiError (400) for a field the message does not
// have, a field given twice under its two names, a value of the wrong type or an unknown enum
// value, with the service's messages.
nlohmann::json CanonicalRecognizeRequest(const nlohmann::json& request, bool longRunning);

}  // namespace vn::speechd
