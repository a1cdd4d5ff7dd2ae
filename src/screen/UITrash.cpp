// The notes screen's side of the trash: what deletes keep, and putting entries back.
#include <string>

#include "core/Global.h"
#include "notes/Trash.h"
#include "notes/xmldata.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/WallClock.h"
#include "platform/files/DataFolder.h"
#include "screen/TrashLabels.h"
#include "screen/UI.h"
#include "screen/UndoBar.h"

namespace vn {

namespace {

std::int64_t Now(platform::Engine& engine) {
  return UnixSeconds(platform::WallClockOf(engine)->Now());
}

}  // namespace

void UI::OpenTrash() {
  const auto folder = engine().services().Get<platform::DataFolder>();
  if (!folder) return;
  trash_ = std::make_unique<Trash>(folder->NotesFile("Trash.jsonl"),
                                   [this](const std::string& line) { engine().log().Write(line); });
  trash_->Load();
  trash_->Purge(Now(engine()));
}

bool UI::KeepInTrash(TrashEntry entry) {
  // Without a data folder nothing is on disk to lose, and nothing could be kept.
  if (!trash_) return true;
  entry.deleted = Now(engine());
  const bool category = entry.kind == TrashEntry::Kind::Category;
  const std::string name = entry.category.name.value_or("");
  std::int64_t id = 0;
  const auto kept = trash_->Keep(std::move(entry), &id);
  const int language = Global(engine()).LANGUAGE();
  UndoBar* bar = engine().FindObjectOfType<UndoBar>();
  if (!kept) {
    engine().log().Error("not deleted: the trash could not keep it");
    if (bar) bar->ShowFailure(TrashLabel(language, TrashText::NotDeleted));
    return false;
  }
  if (bar)
    bar->Show(id, category ? CategoryDeletedText(language, name)
                           : TrashLabel(language, TrashText::NoteDeleted));
  return true;
}

bool UI::RestoreFromTrash(std::int64_t id) {
  const TrashEntry* entry = trash_ ? trash_->Find(id) : nullptr;
  if (!entry) return false;
  const bool inCategory = state == State::notes || state == State::note;
  const RestoredPlace place = RestoreEntry(ndata, *entry);
  // The open category and note keep their records when entries come back in front of them.
  if (inCategory && place.categoryInserted && place.category <= cat_index) ++cat_index;
  if (state == State::note && place.note >= 0 && place.category == cat_index &&
      place.note <= note_index)
    ++note_index;
  RedrawCategories();
  if (inCategory) {
    SetState();
    RedrawNotes();
  }
  Save();
  Play("click");
  // The entry leaves the trash only once the notes file holds it again: a kill in between
  // leaves it in both, never in neither.
  if (!_xmldata) return true;
  _xmldata->WaitForSaves();
  if (!_xmldata->ReadOnlyReason().empty() || !_xmldata->SaveFailure().empty()) {
    engine().log().Write("the restored entry stays in the trash until the notes file is saved");
    return true;
  }
  trash_->Remove(id);
  return true;
}

}  // namespace vn
