/*
 * Walks the input one character at a time: multi-byte sequences that SequenceLength accepts are
 * copied whole, and what is not printable goes through AppendEscaped byte by byte, so decoding
 * resumes right after a bad byte.
 */
#include "platform/net/PrintableText.h"

namespace vn::platform {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, 0 when it is not one.
std::size_t SequenceLength(std::string_view s) {
  // `s` must not be empty, as its first byte is read unchecked.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
  // 82 AC thus gives 0x20AC.
  unsigned code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // `min` rejects overlong forms, such as E0 80 80 for code 0; surrogates are not valid in UTF-8
  // either.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  // C1 controls drive some terminals as ESC does.
  if (code >= 0x80 && code <= 0x9F) return 0;
  return length;
}

void AppendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (byte) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
  }
}

}  // namespace

std::string PrintableText(std::string_view text, std::size_t longest) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80 ? 1 : SequenceLength(text.substr(i));
    const std::size_t used = length ? length : 1;
    // Counts input bytes, not output. With `longest` 4, "abc" plus a three-byte character stops at
    // 3 and gives "abc... (6 bytes)".
    if (i + used > longest) break;
    if (length > 1)
      out.append(text.substr(i, length));
    else if (length == 1 && byte >= 0x20 && byte < 0x7F)
      out += text[i];
    else
      AppendEscaped(out, byte);
    i += used;
  }
  if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace vn::platform
