/*
 * Prints a text so that absent and empty stay distinguishable.
 */
#include "notes/SharedString.h"

#include <ostream>

namespace vn {

std::ostream& operator<<(std::ostream& out, const SharedString& text) {
  if (!text) return out << "(absent)";
  return out << '"' << *text << '"';
}

}  // namespace vn
