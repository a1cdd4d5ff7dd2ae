#pragma once

#include <string>
#include <string_view>

namespace vn {

// A failed reply as one line a person may read on a terminal: "HTTP 400: " and the service's
// error.message when the body has one, else the first 1 KB of the body; either made printable
// (control characters escaped), as a hostile peer may send anything.
std::string DescribeFailedReply(long status, std::string_view body);

}  // namespace vn
