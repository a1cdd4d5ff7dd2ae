/*
 * Exports a notes file in one of three formats, checking the format and the target before it reads
 * any notes. Text and JSON are built in memory and then replace the target atomically, while
 * Markdown is written into a folder.
 */
#include "app/NotesExportCommand.h"

#include <ostream>
#include <sstream>

#include "app/NotesFileRead.h"
#include "app/NotesShowCommand.h"
#include "notes/NotesExport.h"
#include "platform/files/WholeFile.h"

namespace vn {

std::string ExportMarkdownTo(const std::filesystem::path& file,
                             const std::filesystem::path& folder) {
  NotesData data;
  std::string error;
  // A failed read returns before the folder is touched.
  if (!ReadNotesFile(file, data, error)) return error;
  return WriteMarkdownExport(data, folder);
}

int RunNotesExport(const std::filesystem::path& file, std::string_view format,
                   const std::filesystem::path& out, bool force, std::ostream& err) {
  constexpr std::string_view kCommand = "notes export: ";
  if (format != "markdown" && format != "text" && format != "json") {
    err << kCommand << "unknown format \"" << format << "\" (markdown, text or json)\n";
    return 1;
  }
  std::error_code ec;
  // Looks at the link itself, so even a link that points nowhere counts as existing and needs
  // force. The folder checks below do follow links.
  const auto status = std::filesystem::symlink_status(out, ec);
  if (std::filesystem::exists(status)) {
    if (!force) {
      err << kCommand << out.string() << " exists already; add --force to replace it\n";
      return 1;
    }
    if (format == "markdown" && !std::filesystem::is_directory(out, ec)) {
      err << kCommand << out.string() << " is not a folder\n";
      return 1;
    }
    if (format != "markdown" && std::filesystem::is_directory(out, ec)) {
      err << kCommand << out.string() << " is a folder\n";
      return 1;
    }
  }

  std::string error;
  if (format == "json") {
    std::ostringstream json, showErr;
    if (RunNotesShow(file, json, showErr) != 0) {
      const std::string message = showErr.str();
      // Drops the other command's prefix up to the first ": ", so the message carries only this
      // command's name.
      err << kCommand << message.substr(message.find(": ") + 2);
      return 1;
    }
    if (auto written = platform::ReplaceFileAtomically(out, json.str()); !written)
      error = written.error;
  } else {
    NotesData data;
    if (!ReadNotesFile(file, data, error)) {
      err << kCommand << error << "\n";
      return 1;
    }
    if (format == "text") {
      if (auto written = platform::ReplaceFileAtomically(out, ExportText(data)); !written)
        error = written.error;
    } else {
      error = WriteMarkdownExport(data, out);
    }
  }
  // Write errors of all three formats meet here; read errors have already returned.
  if (!error.empty()) {
    err << kCommand << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace vn
