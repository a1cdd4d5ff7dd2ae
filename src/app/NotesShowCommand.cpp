/*
 * Prints a notes file as nested JSON, built from the inside out: text, note, category, document.
 * Each level turns an absent pointer into null, which keeps absent and empty apart in the output.
 */
#include "app/NotesShowCommand.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "app/NotesFileRead.h"

namespace vn {

namespace {

nlohmann::json TextJson(const SharedString& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

nlohmann::json NoteJson(const Notes& note) {
  return {{"menu", note.menu},
          {"color", note.color},
          {"shorttext", TextJson(note.shorttext)},
          {"fulltext", TextJson(note.fulltext)}};
}

nlohmann::json CategoryJson(const Category& category) {
  nlohmann::json notes = nullptr;
  if (category._Note) {
    // Made an array before the loop: push_back would turn null into an array too, but only with a
    // first note, and an empty list would print as null.
    notes = nlohmann::json::array();
    for (const Notes& note : *category._Note) notes.push_back(NoteJson(note));
  }
  return {{"menu", category.menu},
          {"color", category.color},
          {"name", TextJson(category.name)},
          {"_Note", std::move(notes)}};
}

nlohmann::json DocumentJson(const NotesData& data) {
  nlohmann::json categories = nullptr;
  if (data._Cat) {
    categories = nlohmann::json::array();
    for (const Category& category : *data._Cat) categories.push_back(CategoryJson(category));
  }
  // Both pairs of braces are needed; with one, the library would build the array ["_Cat", …]
  // instead of an object.
  return {{"_Cat", std::move(categories)}};
}

}  // namespace

int RunNotesShow(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  NotesData data;
  if (std::string error; !ReadNotesFile(file, data, error)) {
    err << "notes show: " << error << "\n";
    return 1;
  }
  out << DocumentJson(data).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  return 0;
}

}  // namespace vn
