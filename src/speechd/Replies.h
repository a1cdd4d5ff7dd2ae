#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "speechd/Recognition.h"
#include "speechd/Request.h"

namespace vn::speechd {

// A duration as the service writes it: "3s", "1.520s".
std::string Duration(double seconds);

// An RFC 3339 time in UTC with milliseconds: "2024-05-01T10:00:00.123Z".
std::string Timestamp(std::chrono::system_clock::time_point at);

// The body of a recognize reply (also the "response" of a finished operation, without its
// "@type"). No words heard: no "results" member, as the service answers silence.
nlohmann::json RecognizeReply(const Recognition& recognition, const RecognizeJob& job);

}  // namespace vn::speechd
