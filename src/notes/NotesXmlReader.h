#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "notes/NotesData.h"

namespace vn {

// The notes text is not a notes document: not well-formed XML, a root other than `NotesData` in
// no namespace, or an integer element that holds no 32-bit integer.
class NotesXmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `text` without a leading UTF-8 byte-order mark.
std::string_view StripBom(std::string_view text);

// Reads a notes document (with or without byte-order mark). Children are matched by name in any
// order and unknown ones skipped; a missing element leaves its field at the default (0, absent);
// when an element is repeated the last one counts. Line ends read as "\n"; a text of white space
// only reads as the empty text. Throws NotesXmlError.
NotesData ReadNotesXml(std::string_view text);

// The same, parsing `bytes` in place: the records' texts are views into it (it is changed, and
// kept alive as long as one of them is), so a large file costs no copy of its texts.
NotesData ReadNotesXmlInPlace(std::shared_ptr<std::string> bytes);
// The same for the `size` bytes at `bytes`.
NotesData ReadNotesXmlInPlace(std::shared_ptr<char> bytes, size_t size);

}  // namespace vn
