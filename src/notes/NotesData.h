#pragma once

#include <memory>
#include <vector>

#include "notes/Category.h"

namespace vn {

// The root record of the notes file. `_Cat` is a shared array, so a copy of the record (the
// screen controller's and the file component's) refers to the same categories; null = absent.
struct NotesData {
  std::shared_ptr<std::vector<Category>> _Cat;

  // Compares contents, not array identity; an absent array differs from an empty one.
  bool operator==(const NotesData& other) const;
};

}  // namespace vn
