#pragma once

#include <string_view>
#include <vector>

#include "notes/NotesData.h"
#include "notes/Trash.h"

namespace vn {

// Added to the title of the other side's version of a note that both sides changed differently.
inline constexpr std::string_view kOtherCopyMark = " (changed on another computer)";

struct NotesMergeResult {
  NotesData merged;
  // Records of `ours` that the merge takes out (deleted on the other side, untouched here), in
  // the form the trash keeps them, with their places in `ours`.
  std::vector<TrashEntry> removed;
  // Notes changed differently on both sides, now kept twice.
  int conflicts = 0;
};

// Three-way merge of two versions of the notes that both started from `base`, record by record.
// The file gives records no identity, so they are matched on what they hold: categories by name
// (the k-th of a name with the k-th), else by holding the same notes (a rename); notes by being
// equal, else by title, else by text. A record added on either side is added (the same addition
// on both once); changed on one side takes that change, field by field; texts changed
// differently on both sides keep ours and put theirs next to it, its title marked with
// kOtherCopyMark (differing colours or names: ours). Deleted on one side and untouched on the
// other goes; deleted on one side and changed on the other stays. The order is ours, unless only
// theirs was reordered; records only the other side has follow their neighbour there. Whatever
// either side holds that the base does not is in the result. Notes added on both sides with the
// same title and different contents count as changed differently on both sides; so with an
// empty base (versions whose common state is not known, such as a sync tool's conflict copy)
// nothing is deleted, and a note changed on one side is kept in both versions.
NotesMergeResult MergeNoteVersions(const NotesData& base, const NotesData& ours,
                                   const NotesData& theirs);

}  // namespace vn
