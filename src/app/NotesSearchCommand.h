#pragma once

#include <filesystem>
#include <iosfwd>
#include <string_view>

namespace vn {

// `notes search QUERY`: prints the notes that hold every word of the query, in the order the
// screen lists them (title matches first), one JSON object a line:
//   {"category": i, "note": j, "title": "…", "snippet": "…"}
// An absent title is null. Bytes that are not UTF-8 are shown as U+FFFD. Returns 0, also when
// nothing matches; a missing, unreadable or malformed file gives a message on `err` and 1.
int RunNotesSearch(const std::filesystem::path& file, std::string_view query, std::ostream& out,
                   std::ostream& err);

}  // namespace vn
