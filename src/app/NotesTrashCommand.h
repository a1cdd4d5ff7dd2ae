#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>

namespace vn {

// `notes trash`: prints the entries of the data folder's trash as JSON lines, newest first,
//   {"id": 7, "deleted": 1718000000, "index": 1, "kind": "category", "category": {…}}
//   {"id": 8, "deleted": …, "index": 0, "kind": "note", "categoryIndex": 2, "category": {…},
//    "note": {…}}
// (records as `notes show` prints them; "deleted" in seconds since 1970, UTC). With `restore`
// it puts that entry back into SaveData.xml, as the undo of the window does, and removes it from
// the trash; meant for when the window will not start, so the app must not be running. Returns
// 0; 1 with a message on `err` when the entry is unknown or a file cannot be read or written
// (the notes file is then left as it was).
int RunNotesTrash(const std::filesystem::path& notesFolder, std::optional<std::int64_t> restore,
                  std::ostream& out, std::ostream& err);

}  // namespace vn
