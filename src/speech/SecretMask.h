#pragma once

#include <string>
#include <string_view>

namespace vn {

// `text` with every occurrence of `secret` (as is and percent-encoded) replaced by "***",
// for lines that go to a log.
std::string MaskSecret(std::string text, std::string_view secret);

}  // namespace vn
