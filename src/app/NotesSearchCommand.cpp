/*
 * Answers one search from the command line: it reads the notes file, builds a fresh index over it
 * and prints the hits as JSON lines in the order the index gives them.
 */
#include "app/NotesSearchCommand.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "app/NotesFileRead.h"
#include "notes/NoteSearch.h"

namespace vn {

int RunNotesSearch(const std::filesystem::path& file, std::string_view query, std::ostream& out,
                   std::ostream& err) {
  NotesData data;
  if (std::string error; !ReadNotesFile(file, data, error)) {
    err << "notes search: " << error << "\n";
    return 1;
  }
  NoteSearchIndex index;
  index.Sync(data);
  const std::vector<std::string> words = SearchWords(query);
  for (const SearchHit& hit : index.Find(words)) {
    // A hit holds positions rather than a note, so it can be looked up only in the same `data`
    // that the index was synced from.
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
