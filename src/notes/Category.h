#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "notes/Notes.h"
#include "notes/SharedString.h"

namespace vn {

// One category with its notes. `_Note` is a shared array: copies of the record refer to the same
// notes, and null means the category has no note array at all (never had a note).
struct Category {
  std::int32_t menu = 0;
  std::int32_t color = 0;
  SharedString name;
  std::shared_ptr<std::vector<Notes>> _Note;

  // Compares contents, not array identity; an absent array differs from an empty one.
  bool operator==(const Category& other) const;
};

}  // namespace vn
