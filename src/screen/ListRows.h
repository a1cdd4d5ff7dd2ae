#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vn::platform {
class GameObject;
}  // namespace vn::platform

namespace vn {

// The rows of a list live as the children of one parent; the first child is the template row,
// which shows entry 0 and is the original every other row is copied from. Row i carries the row
// name of i in front of its object name (except the template, which keeps its own name) and in
// front of the names of its four parts: "Category" (name button), "Color" (swatch), "Edit" and
// "Delete".

// The names of a row's parts after the row name, by child position. Another list (the trash)
// names its own.
using RowParts = std::vector<std::string>;
const RowParts& ListRowParts();

// Whether `suffix` is what follows the row name in the name of one of a row's parts.
bool IsRowPart(std::string_view suffix, const RowParts& parts = ListRowParts());

// Renames the parts of a row (by child position) for entry `index`.
void NameRowParts(platform::GameObject& row, int index, const RowParts& parts = ListRowParts());

// Names a row and its parts for entry `index`; `templateName` is the list template's own name
// ("Cat1", "Note1"), which entry 0 carries as it is.
void NameRow(platform::GameObject& row, int index, const std::string& templateName,
             const RowParts& parts = ListRowParts());

}  // namespace vn
