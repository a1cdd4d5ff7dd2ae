#include "app/NotesImportCommand.h"

#include <fstream>
#include <ostream>

#include "app/DataFolderLock.h"
#include "notes/NotesImport.h"
#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"
#include "platform/files/DataFolder.h"
#include "platform/files/WholeFile.h"

namespace vn {

namespace {

// The records of a notes file; a missing or empty one holds none.
NotesData ReadNotesFile(const std::filesystem::path& file, bool missingIsEmpty) {
  auto read = platform::ReadWholeFile(file);
  if (!read.ok) {
    if (read.missing && missingIsEmpty) return {};
    throw NotesImportError(read.missing ? file.string() + ": no such file" : read.error);
  }
  auto bytes = std::make_shared<std::string>(std::move(read.bytes));
  if (StripBom(*bytes).empty()) return {};
  try {
    return ReadNotesXmlInPlace(std::move(bytes));
  } catch (const NotesXmlError& e) {
    throw NotesImportError(file.string() + " is not a notes file: " + e.what());
  }
}

NotesData ReadSource(const std::filesystem::path& source) {
  std::error_code ec;
  if (std::filesystem::is_directory(source, ec)) return ReadMarkdownFolder(source);
  std::ifstream in(source, std::ios::binary);
  if (!in) throw NotesImportError(source.string() + ": cannot be read");
  // The first character past a byte-order mark and white space tells JSON from XML.
  char first = 0;
  while (in.get(first) && (first == ' ' || first == '\t' || first == '\n' || first == '\r' ||
                           static_cast<unsigned char>(first) >= 0x80)) {
  }
  in.clear();
  in.seekg(0);
  if (first == '{') {
    try {
      return ReadNotesJson(in);
    } catch (const NotesImportError& e) {
      throw NotesImportError(source.string() + " is not a notes export: " + e.what());
    }
  }
  if (first == '<') return ReadNotesFile(source, false);
  throw NotesImportError(source.string() +
                         " is neither a notes export (JSON or a Markdown folder) nor a notes file");
}

}  // namespace

int RunNotesImport(const std::filesystem::path& source, const std::filesystem::path& file,
                   std::ostream& out, std::ostream& err) {
  constexpr std::string_view kCommand = "notes import: ";
  const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  std::unique_ptr<DataFolderLock> lock;
  try {
    platform::CreatePrivateFolders(folder);
    lock = DataFolderLock::TryAcquire(folder);
  } catch (const std::filesystem::filesystem_error& e) {
    err << kCommand << e.what() << "\n";
    return 1;
  }
  if (!lock) {
    err << kCommand << "voicenotes is running on " << folder.string()
        << " (or its lock file cannot be made); close it and import again\n";
    return 1;
  }
  NotesData data, incoming;
  try {
    incoming = ReadSource(source);
    data = ReadNotesFile(file, true);
  } catch (const NotesImportError& e) {
    err << kCommand << e.what() << "\n";
    return 1;
  }
  const auto added = MergeNotes(data, incoming);
  if (added.empty()) {
    out << "nothing to add: every note is there already\n";
    return 0;
  }
  if (auto written = platform::ReplaceFileAtomically(file, WriteNotesXml(data)); !written) {
    err << kCommand << written.error << "\n";
    return 1;
  }
  for (const auto& line : added) out << line << "\n";
  return 0;
}

}  // namespace vn
