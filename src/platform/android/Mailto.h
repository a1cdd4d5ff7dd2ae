#pragma once

#include <string>
#include <string_view>

namespace vn::platform {

// "mailto:?subject=…&body=…" for the desktop's mail handler. Line breaks in the body (\n, \r\n
// or \r) become %0D%0A, as mail addresses want them.
std::string MailtoUrl(std::string_view subject, std::string_view body);

}  // namespace vn::platform
