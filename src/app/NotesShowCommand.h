#pragma once

#include <filesystem>
#include <iosfwd>

namespace vn {

// `notes show`: prints the records of a notes file as one JSON document,
//   {"_Cat": [{"menu": 0, "color": 3, "name": "…", "_Note": [{"menu": 0, "color": 2,
//              "shorttext": "…", "fulltext": "…"}]}]}
// Every key is always there; an absent array or text is null, an empty one is [] or "". A file
// that is empty (or holds only the byte-order mark) prints {"_Cat": null}. Bytes that are not
// UTF-8 are shown as U+FFFD. Returns 0; a missing, unreadable or malformed file gives a message
// on `err` and 1.
int RunNotesShow(const std::filesystem::path& file, std::ostream& out, std::ostream& err);

}  // namespace vn
