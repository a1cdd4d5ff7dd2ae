#pragma once

#include <filesystem>
#include <iosfwd>

namespace vn {

// `notes import`: adds to the notes file `file` what `source` holds and it lacks (see
// MergeNotes); `source` is a `notes export` JSON file, another notes file or a Markdown export
// folder. Prints one line per category that got something and returns 0. Returns 1 with a message
// on `err`, leaving the notes file as it was, when the source or the notes file cannot be read,
// the file cannot be written, or the app runs on the folder of `file` (it holds DataFolderLock).
int RunNotesImport(const std::filesystem::path& source, const std::filesystem::path& file,
                   std::ostream& out, std::ostream& err);

}  // namespace vn
