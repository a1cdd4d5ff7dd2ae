#pragma once

#include <string>

#include "notes/NotesData.h"

namespace vn {

// The bytes of the notes file for `data`: the UTF-8 byte-order mark, the XML declaration and the
// document on one line. Elements of absent texts and arrays are left out; empty ones are written
// in the short form (`<_Note />`). Only "&", "<" and ">" are escaped. A NUL character cannot be
// expressed in XML at all and is dropped; every other character is written unchanged.
std::string WriteNotesXml(const NotesData& data);

}  // namespace vn
