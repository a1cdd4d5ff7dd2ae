#pragma once

#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "notes/NotesData.h"

namespace vn {

// What was given to import cannot be read as notes; nothing of it is used.
class NotesImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the JSON shape `notes show` prints, as a stream: no tree of the whole document is built,
// so a large file costs little more than its records. Unknown keys are skipped; a known key of
// the wrong type, or a document that is not JSON, throws NotesImportError.
NotesData ReadNotesJson(std::istream& in);

// Reads a Markdown folder: each folder in it a category, each `.md` file in that a note (the
// export's front matter gives the exact title, colour and order; without it the first heading
// or the file name is the title). Symbolic links are not followed, hidden files other than the
// category file are skipped. Throws NotesImportError for a file or folder it cannot read.
NotesData ReadMarkdownFolder(const std::filesystem::path& folder);

// Adds to `into` what `from` holds and it lacks. The k-th category of a name in `from` meets the
// k-th of that name in `into` and gets the notes it lacks (one counts as present when an existing
// one of equal title and text is not yet matched); the others are added at the end. Nothing in
// `into` is changed or removed. Returns one line per category that got something.
std::vector<std::string> MergeNotes(NotesData& into, const NotesData& from);

// The records of a notes file; a missing one holds none when `missingIsEmpty`, an empty one
// never. Throws NotesImportError when it cannot be read.
NotesData ReadNotesFile(const std::filesystem::path& file, bool missingIsEmpty);

// What can be imported from `source`: a Markdown export folder, a `notes show` JSON file or
// another notes file, told apart by their first character. Throws NotesImportError.
NotesData ReadImportSource(const std::filesystem::path& source);

}  // namespace vn
