/*
 * Lists the trash, or puts one of its entries back into the notes file. A restore reads the notes,
 * adds the entry, replaces the file atomically and only then removes the entry from the trash, so
 * a failed step does not lose the entry.
 */
#include "app/NotesTrashCommand.h"

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"
#include "notes/Trash.h"
#include "platform/files/WholeFile.h"

namespace vn {

int RunNotesTrash(const std::filesystem::path& notesFolder, std::optional<std::int64_t> restore,
                  std::ostream& out, std::ostream& err) {
  Trash trash(notesFolder / "Trash.jsonl",
              [&err](const std::string& line) { err << "notes trash: " << line << "\n"; });
  trash.Load();
  if (!restore) {
    const auto& entries = trash.entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      out << Trash::EntryJson(*it).dump() << "\n";
    return 0;
  }

  const TrashEntry* entry = trash.Find(*restore);
  if (!entry) {
    err << "notes trash: the trash holds no entry " << *restore << "\n";
    return 1;
  }
  const std::filesystem::path file = notesFolder / "SaveData.xml";
  NotesData data;
  auto read = platform::ReadWholeFile(file);
  // A missing notes file is no error: `data` stays empty and the write below creates the file.
  if (!read.ok && !read.missing) {
    err << "notes trash: " << read.error << "; nothing restored\n";
    return 1;
  }
  // An empty file, or one with only a byte-order mark, is not parsed but counts as having no
  // notes, as a missing one does.
  if (read.ok && !StripBom(read.bytes).empty()) {
    try {
      data = ReadNotesXml(read.bytes);
    } catch (const NotesXmlError& e) {
      err << "notes trash: " << file.string() << " is not a notes file (" << e.what()
          << "); nothing restored\n";
      return 1;
    }
  }
  RestoreEntry(data, *entry);
  auto written = platform::ReplaceFileAtomically(file, WriteNotesXml(data));
  if (!written) {
    err << "notes trash: can't save " << file.string() << ": " << written.error
        << "; nothing restored\n";
    return 1;
  }
  // The notes file holds the entry now; a failure from here on leaves it in both files.
  if (!trash.Remove(*restore)) return 1;
  return 0;
}

}  // namespace vn
