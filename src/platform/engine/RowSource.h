#pragma once

#include <string_view>

namespace vn::platform {

class GameObject;

// A long list that keeps rows only around what its viewport shows. The engine asks it to follow
// its viewport after every frame (and the window after a scroll), and asks it for a row that a
// lookup by name or path addresses but that is not there: the list makes that row, so every entry
// stays reachable by the name its row would have.
class RowSource {
 public:
  virtual ~RowSource() = default;

  // Brings the rows in line with the viewport's scroll offset and size; true when it changed
  // any row.
  virtual bool FollowViewport() = 0;
  // The object of that name inside the row of the entry the name addresses (the row itself or
  // one of its parts), made if it is not there; null when the name addresses no entry, or when
  // the list is hidden and `hiddenToo` is false.
  virtual GameObject* MakeNamed(std::string_view name, bool hiddenToo) = 0;
  // The object whose children are the rows; null once it is gone.
  virtual GameObject* RowParent() const = 0;
};

}  // namespace vn::platform
