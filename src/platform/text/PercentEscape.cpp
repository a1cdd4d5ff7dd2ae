/*
 * Splits the byte into two four-bit halves: 0x2F is appended as "%2F".
 */
#include "platform/text/PercentEscape.h"

namespace vn::platform {

void AppendPercentEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace vn::platform
