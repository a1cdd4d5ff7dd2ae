#include "screen/NoteTitle.h"

namespace vn {

namespace {

constexpr size_t kShortestCut = 22;
constexpr size_t kTitleUnits = 20;

// Length in bytes of the UTF-8 sequence that starts with `lead`; a stray byte counts as one.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// UTF-16 code units of a character of that many UTF-8 bytes: two for those beyond the basic plane.
size_t Units(size_t length) {
  return length == 4 ? 2 : 1;
}

size_t Step(const std::string& text, size_t pos) {
  const size_t length = SequenceLength(static_cast<unsigned char>(text[pos]));
  return pos + length > text.size() ? text.size() - pos : length;
}

}  // namespace

size_t Utf16Length(const std::string& text) {
  size_t units = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = Step(text, pos);
    units += Units(length);
    pos += length;
  }
  return units;
}

std::string Utf16Prefix(const std::string& text, size_t units) {
  size_t used = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = Step(text, pos);
    if (used + Units(length) > units) return text.substr(0, pos);
    used += Units(length);
    pos += length;
  }
  return text;
}

std::string NoteTitle(const std::string& txt, const std::string& ttl) {
  if (!ttl.empty()) return ttl;
  if (Utf16Length(txt) < kShortestCut) return txt;
  return Utf16Prefix(txt, kTitleUnits);
}

}  // namespace vn
