/*
 * Converts between an entry index and the digits that start a row's name.
 */
#include "screen/RowName.h"

#include <charconv>

namespace vn {

std::string RowName(int index) {
  std::string digits = std::to_string(index);
  if (index >= 0 && digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

int RowIndex(std::string_view name) {
  size_t end = 0;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  if (end == 0) return -1;
  int index = -1;
  // A number too large for int, such as 99999999999, sets ec and so yields -1.
  auto [ptr, ec] = std::from_chars(name.data(), name.data() + end, index);
  if (ec != std::errc() || ptr != name.data() + end) return -1;
  return index;
}

}  // namespace vn
