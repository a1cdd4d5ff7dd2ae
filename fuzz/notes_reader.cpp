// libFuzzer target: any bytes given to the notes reader either parse or raise NotesXmlError, and
// whatever parses can be written and read again. One pass may still change a text (a "&#13;"
// reference reads as CR, which is written as is and then reads as LF); after it the records
// must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vn::NotesData read;
  try {
    read = vn::ReadNotesXml(text);
  } catch (const vn::NotesXmlError&) {
    return 0;
  }
  vn::NotesData settled = vn::ReadNotesXml(vn::WriteNotesXml(read));
  if (!(vn::ReadNotesXml(vn::WriteNotesXml(settled)) == settled)) std::abort();
  return 0;
}
