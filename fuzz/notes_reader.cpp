// libFuzzer target: any bytes given to the notes reader either parse or raise NotesXmlError, and
// whatever parses can be written and read again. One pass may still change a text (a "&#13;"
// reference reads as CR, which is written as is and then reads as LF); after it the records
// must come back unchanged.
// A document that opens as this app writes the file is read first by matching that form; the
// same bytes under "UTF-8" instead of "utf-8" are read by the general reading alone, and both
// must give the same records or the same error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"

namespace {

struct Outcome {
  std::optional<vn::NotesData> records;
  std::string error;
};

Outcome Read(std::string_view text) {
  try {
    return {vn::ReadNotesXml(text), {}};
  } catch (const vn::NotesXmlError& e) {
    return {std::nullopt, e.what()};
  }
}

// The same document with the declaration's encoding in capitals, or nothing when it has none.
std::optional<std::string> InCapitals(std::string_view text) {
  constexpr std::string_view kEncoding = "encoding=\"utf-8\"";
  const size_t at = text.find(kEncoding);
  if (at == std::string_view::npos || at > 64) return std::nullopt;
  std::string other(text);
  other.replace(at + 10, 5, "UTF-8");
  return other;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const Outcome read = Read(text);
  if (const auto other = InCapitals(text)) {
    const Outcome general = Read(*other);
    if (read.error != general.error || !(read.records == general.records)) std::abort();
  }
  if (!read.records) return 0;
  vn::NotesData settled = vn::ReadNotesXml(vn::WriteNotesXml(*read.records));
  if (!(vn::ReadNotesXml(vn::WriteNotesXml(settled)) == settled)) std::abort();
  return 0;
}
