#pragma once

#include <cstdint>

#include "notes/SharedString.h"

namespace vn {

// One note. An absent text (nullopt) is written as no element, an empty one as an empty element.
struct Notes {
  std::int32_t menu = 0;
  std::int32_t color = 0;
  SharedString shorttext;
  SharedString fulltext;

  bool operator==(const Notes&) const = default;
};

}  // namespace vn
