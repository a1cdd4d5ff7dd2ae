#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vn::platform {

// Outside bytes (a peer's reply, a script line) as a terminal may show them: control characters,
// C1 controls and bytes that are not UTF-8 become \xNN (\n, \r, \t as such), and at most
// `longest` bytes of the input are kept, never cut inside a character; a cut adds
// "... (N bytes)".
std::string PrintableText(std::string_view text, std::size_t longest);

}  // namespace vn::platform
