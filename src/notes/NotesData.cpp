/*
 * Compares two root records, category by category when both have arrays.
 */
#include "notes/NotesData.h"

namespace vn {

bool NotesData::operator==(const NotesData& other) const {
  if (!_Cat || !other._Cat) return !_Cat && !other._Cat;
  return *_Cat == *other._Cat;
}

}  // namespace vn
