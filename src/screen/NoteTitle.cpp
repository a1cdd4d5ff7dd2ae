#include "screen/NoteTitle.h"

#include <cstddef>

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

// UTF-16 code units of the character that starts at `pos`: two for those beyond the basic plane.
size_t Units(size_t length) {
  return length == 4 ? 2 : 1;
}

size_t Step(const std::string& text, size_t pos) {
  const size_t length = SequenceLength(static_cast<unsigned char>(text[pos]));
  return pos + length > text.size() ? text.size() - pos : length;
}

}  // namespace

std::string NoteTitle(const std::string& txt, const std::string& ttl) {
  if (!ttl.empty()) return ttl;
  size_t units = 0;
  size_t cut = std::string::npos;
  for (size_t pos = 0; pos < txt.size();) {
    const size_t length = Step(txt, pos);
    const size_t next = units + Units(length);
    if (cut == std::string::npos && next > kTitleUnits) cut = pos;
    units = next;
    pos += length;
  }
  if (units < kShortestCut) return txt;
  return txt.substr(0, cut);
}

}  // namespace vn
