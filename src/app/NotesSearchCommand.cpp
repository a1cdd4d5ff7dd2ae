#include "app/NotesSearchCommand.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "notes/NoteSearch.h"
#include "notes/NotesXmlReader.h"
#include "platform/files/WholeFile.h"

namespace vn {

int RunNotesSearch(const std::filesystem::path& file, std::string_view query, std::ostream& out,
                   std::ostream& err) {
  auto read = platform::ReadWholeFile(file);
  if (!read.ok) {
    err << "notes search: " << (read.missing ? file.string() + ": no such file" : read.error)
        << "\n";
    return 1;
  }
  NotesData data;
  if (!StripBom(read.bytes).empty()) {
    try {
      data = ReadNotesXml(read.bytes);
    } catch (const NotesXmlError& e) {
      err << "notes search: " << file.string() << " is not a notes file: " << e.what() << "\n";
      return 1;
    }
  }
  NoteSearchIndex index;
  index.Sync(data);
  const std::vector<std::string> words = SearchWords(query);
  for (const SearchHit& hit : index.Find(words)) {
    const Notes& note = (*(*data._Cat)[static_cast<std::size_t>(hit.category)]
                              ._Note)[static_cast<std::size_t>(hit.note)];
    const nlohmann::ordered_json line = {
        {"category", hit.category},
        {"note", hit.note},
        {"title", note.shorttext ? nlohmann::ordered_json(*note.shorttext)
                                 : nlohmann::ordered_json(nullptr)},
        {"snippet", SearchSnippet(note.fulltext ? *note.fulltext : std::string_view(), words)}};
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  }
  return 0;
}

}  // namespace vn
