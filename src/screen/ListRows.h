#pragma once

#include <string>
#include <vector>

namespace vn::platform {
class Engine;
class GameObject;
}  // namespace vn::platform

namespace vn {

// The rows of a list live as the children of one parent; the first child is the template row,
// which shows entry 0 and is the original every other row is copied from. Row i carries the row
// name of i in front of its object name (except the template, which keeps its own name) and in
// front of the names of its four parts: "Category" (name button), "Color" (swatch), "Edit" and
// "Delete".

// Renames the four parts of a row (by child position) for entry `index`.
void NameRowParts(platform::GameObject& row, int index);

// Names a row and its parts for entry `index`; `templateName` is the list template's own name
// ("Cat1", "Note1"), which entry 0 carries as it is.
void NameRow(platform::GameObject& row, int index, const std::string& templateName);

// A list drawn again over the rows it has. Entry i ≥ 1 takes the row in place i, made a fresh copy
// of the template where it stands (Engine::Reinstantiate: new ids, so nothing that pointed at the
// row's earlier entry reaches it), and a new copy at the end once the rows run out; the rows left
// over are destroyed when the drawing ends. Reopening a long list thus neither frees nor allocates
// its rows. A row that cannot be reused, and every row after it, is replaced by a new copy, so the
// rows stay in the order of their entries.
class ListDrawing {
 public:
  ListDrawing(platform::Engine& engine, platform::GameObject& templateRow);
  ~ListDrawing();
  ListDrawing(const ListDrawing&) = delete;
  ListDrawing& operator=(const ListDrawing&) = delete;

  // The row for the next entry, from entry 1 on: a copy of the template as it is now.
  platform::GameObject& Next();

 private:
  platform::Engine& engine_;
  platform::GameObject& template_;
  std::vector<platform::GameObject*> rows_;  // the rows after the template, in order
  size_t next_ = 0;
};

// Takes the row of a deleted entry off the list. The last remaining row is only hidden (it stays
// as the template); a deleted template hands its role to the second row. Every row behind the
// deleted one is renamed for its entry's new index, so taps on them keep addressing the entries
// they show, and moves into the place of the row before it, so the list has no hole and the
// template stays in the first place. Returns the list's template afterwards.
platform::GameObject* RemoveDeletedRow(platform::Engine& engine, platform::GameObject& parent,
                                       platform::GameObject* templateRow,
                                       const std::string& templateName, platform::GameObject& row);

}  // namespace vn
