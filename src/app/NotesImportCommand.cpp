/*
 * Merges the notes of a source into a notes file under the data folder's lock, and reports what
 * was added.
 */
#include "app/NotesImportCommand.h"

#include <ostream>

#include "app/DataFolderLock.h"
#include "notes/NotesImport.h"
#include "notes/NotesXmlWriter.h"
#include "platform/files/DataFolder.h"
#include "platform/files/WholeFile.h"

namespace vn {

int RunNotesImport(const std::filesystem::path& source, const std::filesystem::path& file,
                   std::ostream& out, std::ostream& err) {
  constexpr std::string_view kCommand = "notes import: ";
  // A bare file name such as "notes.xml" has no parent, so the current folder is used.
  const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  if (auto made = platform::CreatePrivateFolders(folder); !made) {
    err << kCommand << made.error << "\n";
    return 1;
  }
  // Held until the function returns, so the read, the merge and the write all happen under it.
  const std::unique_ptr<DataFolderLock> lock = DataFolderLock::TryAcquire(folder);
  if (!lock) {
    err << kCommand << "voicenotes is running on " << folder.string()
        << " (or its lock file cannot be made); close it and import again\n";
    return 1;
  }
  NotesData data, incoming;
  try {
    incoming = ReadImportSource(source);
    data = ReadNotesFile(file, true);
  } catch (const NotesImportError& e) {
    err << kCommand << e.what() << "\n";
    return 1;
  }
  const auto added = MergeNotes(data, incoming);
  // Returns before the write, leaving the file untouched.
  if (added.empty()) {
    out << "nothing to add: every note is there already\n";
    return 0;
  }
  if (auto written = platform::ReplaceFileAtomically(file, WriteNotesXml(data)); !written) {
    err << kCommand << written.error << "\n";
    return 1;
  }
  // Printed after the write, so a failed import lists no notes as added.
  for (const auto& line : added) out << line << "\n";
  return 0;
}

}  // namespace vn
