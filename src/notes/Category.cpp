/*
 * Compares two categories field by field, leaving the walk over the notes for last.
 */
#include "notes/Category.h"

namespace vn {

bool Category::operator==(const Category& other) const {
  if (menu != other.menu || color != other.color || name != other.name) return false;
  if (!_Note || !other._Note) return !_Note && !other._Note;
  return *_Note == *other._Note;
}

}  // namespace vn
