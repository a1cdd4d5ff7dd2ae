/*
 * Builds the object names of list rows by putting the digits from RowName in front of the
 * template's name and the part names.
 */
#include "screen/ListRows.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "screen/RowName.h"

namespace vn {

const RowParts& ListRowParts() {
  static const RowParts kParts = {"Category", "Color", "Edit", "Delete"};
  return kParts;
}

bool IsRowPart(std::string_view suffix, const RowParts& parts) {
  return std::find(parts.begin(), parts.end(), suffix) != parts.end();
}

void NameRowParts(platform::GameObject& row, int index, const RowParts& parts) {
  const std::string prefix = RowName(index);
  // Stops at the shorter of the two lists, so extra children keep their names.
  for (size_t part = 0; part < parts.size() && part < row.childCount(); ++part)
    row.GetChild(part)->set_name(prefix + parts[part]);
}

void NameRow(platform::GameObject& row, int index, const std::string& templateName,
             const RowParts& parts) {
  // With template "Cat1", entry 0 stays "Cat1" and entry 12 becomes "0012Cat1".
  row.set_name(index == 0 ? templateName : RowName(index) + templateName);
  NameRowParts(row, index, parts);
}

}  // namespace vn
