#include "screen/ListRows.h"

#include <algorithm>
#include <array>

#include "platform/engine/GameObject.h"
#include "screen/RowName.h"

namespace vn {

namespace {

constexpr std::array<std::string_view, 4> kPartSuffixes = {"Category", "Color", "Edit", "Delete"};

}  // namespace

bool IsRowPart(std::string_view suffix) {
  return std::find(kPartSuffixes.begin(), kPartSuffixes.end(), suffix) != kPartSuffixes.end();
}

void NameRowParts(platform::GameObject& row, int index) {
  const std::string prefix = RowName(index);
  for (size_t part = 0; part < kPartSuffixes.size() && part < row.childCount(); ++part)
    row.GetChild(part)->set_name(prefix + std::string(kPartSuffixes[part]));
}

void NameRow(platform::GameObject& row, int index, const std::string& templateName) {
  row.set_name(index == 0 ? templateName : RowName(index) + templateName);
  NameRowParts(row, index);
}

}  // namespace vn
