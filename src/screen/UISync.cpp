#include <string_view>

#include "notes/NotesMerge.h"
#include "notes/Trash.h"
#include "platform/engine/Engine.h"
#include "platform/engine/WallClock.h"
#include "screen/UI.h"

namespace vn {

namespace {

// Where the record that was open is in `data` now: the category of the same name (or at the same
// place), and in it the same note, or one with its title; -1 where there is none.
struct Place {
  int category = -1, note = -1;
};

Place Find(const NotesData& data, const Category* category, int categoryIndex, const Notes* note) {
  Place place;
  if (!data._Cat || !category) return place;
  const auto& categories = *data._Cat;
  for (size_t i = 0; i < categories.size() && place.category < 0; ++i)
    if (categories[i].name == category->name) place.category = static_cast<int>(i);
  if (place.category < 0 && categoryIndex >= 0 &&
      static_cast<size_t>(categoryIndex) < categories.size())
    place.category = categoryIndex;
  if (place.category < 0 || !note) return place;
  const auto& notes = categories[static_cast<size_t>(place.category)]._Note;
  if (!notes) return place;
  for (size_t i = 0; i < notes->size() && place.note < 0; ++i)
    if ((*notes)[i] == *note) place.note = static_cast<int>(i);
  for (size_t i = 0; i < notes->size() && place.note < 0; ++i)
    if ((*notes)[i].shorttext == note->shorttext) place.note = static_cast<int>(i);
  return place;
}

}  // namespace

void UI::TakeOutsideNotes(const NotesMergeResult& change) {
  const Category* openCategory = CategoryAt(cat_index);
  const Category shownCategory = openCategory ? *openCategory : Category();
  const Notes* openNote = state == State::note ? NoteAt(cat_index, note_index) : nullptr;
  const Notes shownNote = openNote ? *openNote : Notes();
  const State was = state;
  // What the merge took out of the records here can be brought back from the trash.
  for (const TrashEntry& entry : change.removed) {
    if (!trash_) break;
    TrashEntry kept = entry;
    kept.deleted = UnixSeconds(platform::WallClockOf(engine())->Now());
    trash_->Keep(std::move(kept));
  }
  ndata = change.merged;
  if (!ndata._Cat) ndata._Cat = std::make_shared<std::vector<Category>>();
  RedrawCategories();
  ShowHints();
  if (was != State::notes && was != State::note) return;
  const Place place = Find(ndata, openCategory ? &shownCategory : nullptr, cat_index,
                           openNote ? &shownNote : nullptr);
  if (place.category < 0) {
    OpenCats();
    return;
  }
  cat_index = place.category;
  if (was == State::note && place.note >= 0) {
    OpenNoteOf(place.category, place.note);
    return;
  }
  // The open note is gone: back to its category's list.
  state = State::notes;
  SetState();
  if (note0 && note0->parent()) LoadCats(note0, cat_index);
}

}  // namespace vn
