#pragma once

#include <string>
#include <string_view>

namespace vn {

// What a failed recognition request came back with.
struct FailedReply {
  long status = 0;    // HTTP status; 0 when no reply came
  std::string body;   // the reply's body as it came
  std::string error;  // why no reply came (the transport's error, or the client's own sentence)
};

// A failed reply as one line a person may read on a terminal: "HTTP 400: " and the service's
// error.message when the body has one, else the first 1 KB of the body; either made printable
// (control characters escaped), as a hostile peer may send anything.
std::string DescribeFailedReply(long status, std::string_view body);

// Why a request failed, in words for the window: the service's error.message; without one, the
// HTTP status and its short reason ("HTTP 503 (Service Unavailable)"); without a reply, the
// transport's error. Never a JSON body; printable and at most about 1 KB.
std::string FailureReason(long status, std::string_view body, std::string_view error);
std::string FailureReason(const FailedReply& reply);

}  // namespace vn
