#include <memory>
#include <vector>

#include "notes/NotesImport.h"
#include "screen/UI.h"

namespace vn {

std::vector<std::string> UI::ImportNotes(const NotesData& from) {
  // A save in the background may still read the category array, so the merge gets its own.
  NotesData merged;
  merged._Cat = ndata._Cat ? std::make_shared<std::vector<Category>>(*ndata._Cat)
                           : std::make_shared<std::vector<Category>>();
  std::vector<std::string> added = MergeNotes(merged, from);
  if (added.empty()) return added;
  ndata = std::move(merged);
  RedrawCategories();
  ShowHints();
  Save();
  return added;
}

}  // namespace vn
