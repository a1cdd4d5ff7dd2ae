#pragma once

#include <string>

namespace vn {

// The title of a dictated note: the typed title when there is one; otherwise the first 20
// characters of a text of 22 characters or more, else the whole text. Characters are counted as
// UTF-16 code units; a character that would be cut in half at the end is left out whole.
std::string NoteTitle(const std::string& txt, const std::string& ttl);

}  // namespace vn
