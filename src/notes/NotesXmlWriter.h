#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "notes/NotesData.h"
#include "platform/files/WholeFile.h"

namespace vn {

// The bytes of the notes file for `data`: the UTF-8 byte-order mark, the XML declaration and the
// document on one line. Elements of absent texts and arrays are left out; empty ones are written
// in the short form (`<_Note />`). Only "&", "<" and ">" are escaped. A NUL character cannot be
// expressed in XML at all and is dropped; every other character is written unchanged.
std::string WriteNotesXml(const NotesData& data);

// The same bytes for one state of the records after another, as pieces for the file: each
// category's bytes are kept, and a later state whose category has the same note array (the same
// array object, not an equal one), name, menu and colour reuses them. A save after one note
// changed makes the bytes of that note's category only. This relies on what the records promise
// their writers anyway: a note array handed to a save is never changed in place (a change makes a
// new array). Not thread-safe: one writer thread uses it at a time.
class NotesXmlPieces {
 public:
  platform::FilePieces Write(const NotesData& data);

 private:
  struct Kept {
    std::shared_ptr<const std::vector<Notes>> notes;  // holds the array, so its address stays its
    std::int32_t menu = 0;
    std::int32_t color = 0;
    SharedString name;
    std::shared_ptr<const std::string> bytes;
  };
  std::unordered_map<const std::vector<Notes>*, Kept> kept_;
};

}  // namespace vn
