#pragma once

#include <cstddef>
#include <string>

namespace vn {

// Texts are counted in UTF-16 code units throughout the notes screen, as the phone counts them: a
// character beyond the basic plane counts two.
size_t Utf16Length(const std::string& text);
// The longest start of `text` of at most `units` code units; a character that would be cut in
// half at the end is left out whole.
std::string Utf16Prefix(const std::string& text, size_t units);

// The title of a dictated note: the typed title when there is one; otherwise the first 20
// characters of a text of 22 characters or more, else the whole text.
std::string NoteTitle(const std::string& txt, const std::string& ttl);

}  // namespace vn
