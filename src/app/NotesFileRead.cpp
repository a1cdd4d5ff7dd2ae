/*
 * Reads a notes file whole and parses it in place, turning read and parse failures into a message
 * for the caller.
 */
#include "app/NotesFileRead.h"

#include <memory>

#include "notes/NotesXmlReader.h"
#include "platform/files/WholeFile.h"

namespace vn {

bool ReadNotesFile(const std::filesystem::path& file, NotesData& data, std::string& error) {
  auto read = platform::ReadWholeFile(file);
  if (!read.ok) {
    error = read.missing ? file.string() + ": no such file" : read.error;
    return false;
  }
  try {
    // The records view the file's bytes, which they keep alive.
    auto bytes = std::make_shared<std::string>(std::move(read.bytes));
    // For an empty file the parser is not called, and `data` stays as the caller passed it.
    if (!StripBom(*bytes).empty()) data = ReadNotesXmlInPlace(std::move(bytes));
  } catch (const NotesXmlError& e) {
    error = file.string() + " is not a notes file: " + e.what();
    return false;
  }
  return true;
}

}  // namespace vn
