#pragma once

#include <string>
#include <string_view>

namespace vn {

// The row name of an entry index: at least four digits, zero-padded in front (7 → "0007",
// 12345 → "12345"). Every part of a list row carries it in front of its own name.
std::string RowName(int index);

// The entry index a row part's name starts with: all of its leading digits, so that indexes of
// five digits and more read back whole. -1 when the name has no leading digit or the number
// does not fit an int; such a name addresses no entry.
int RowIndex(std::string_view name);

}  // namespace vn
