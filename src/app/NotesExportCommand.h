#pragma once

#include <filesystem>
#include <iosfwd>
#include <string_view>

namespace vn {

// `notes export`: writes the records of `file` to `out` as a Markdown folder ("markdown"), one
// text file ("text") or the JSON `notes show` prints ("json"). An existing `out` is replaced
// only with `force` (a Markdown export then writes into the folder); otherwise, and when the
// notes cannot be read or the export cannot be written, a message on `err` and 1.
int RunNotesExport(const std::filesystem::path& file, std::string_view format,
                   const std::filesystem::path& out, bool force, std::ostream& err);

// Writes the Markdown export of `file` into `folder`, creating it; the error, or empty.
std::string ExportMarkdownTo(const std::filesystem::path& file,
                             const std::filesystem::path& folder);

}  // namespace vn
