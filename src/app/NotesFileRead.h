#pragma once

#include <filesystem>
#include <string>

#include "notes/NotesData.h"

namespace vn {

// The records of a notes file, as the `notes` commands read it: an empty file (or one holding
// only the byte-order mark) holds none. False with `error` set ("FILE: no such file", why it could
// not be read, or "FILE is not a notes file: …") when there are no records to be had.
bool ReadNotesFile(const std::filesystem::path& file, NotesData& data, std::string& error);

}  // namespace vn
