/*
 * Shows the deleted entries and lets the user put one back, delete one for good or empty the lot.
 * The window keeps no copy of the entries: Redraw, Fill and the row buttons each go to the trash
 * the UI holds, and EntryOfRow turns a row number into an entry. Each action that changes the
 * trash ends in Redraw, because the row numbers shift with it. Purging and emptying also hide an
 * undo bar whose entry is gone.
 */
#include "screen/TrashWindow.h"

#include <string>

#include "core/Global.h"
#include "core/SceneObjects.h"
#include "core/lng.h"
#include "notes/Trash.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Text.h"
#include "platform/engine/WallClock.h"
#include "screen/ListWindow.h"
#include "screen/RowName.h"
#include "screen/TrashLabels.h"
#include "screen/UI.h"
#include "screen/UndoBar.h"

namespace vn {

namespace {

using platform::GameObject;

// Looked up at each use; null when there is no UI or it has no trash, which the callers treat as
// an empty trash.
Trash* TrashOf(const platform::Engine& engine) {
  UI* ui = engine.FindObjectOfType<UI>();
  return ui ? ui->trash() : nullptr;
}

}  // namespace

TrashWindow::TrashWindow() = default;
TrashWindow::~TrashWindow() = default;

bool TrashWindow::shown() const {
  return window && window->activeInHierarchy();
}

void TrashWindow::Update() {
  // A hidden button is left alone, and buttonLanguage_ with it, so a language change is caught up
  // when the button next shows.
  if (!button || !button->activeInHierarchy()) return;
  const int language = Global(engine()).LANGUAGE();
  if (language == buttonLanguage_) return;
  buttonLanguage_ = language;
  SetText(button, "btnTrash_txt", TrashLabel(language, TrashText::Trash));
}

void TrashWindow::btnTrash() {
  if (!window) return;
  window->SetActive(true);
  // A question left open earlier must not greet the user on reopening.
  if (ask) ask->SetActive(false);
  Relabel();
  Redraw();
}

void TrashWindow::btnCloseTrash() {
  if (ask) ask->SetActive(false);
  if (window) window->SetActive(false);
}

void TrashWindow::Relabel() {
  const int language = Global(engine()).LANGUAGE();
  const lng* table = engine().FindObjectOfType<lng>();
  // Without the table these labels become empty; the trash's own texts do not depend on it.
  auto str = [&](int group, int item) {
    return table ? table->L.w(language, group, item) : std::string();
  };
  SetText(window, "Panel/ttl_wnd_trash", TrashLabel(language, TrashText::Trash));
  SetText(window, "Panel/TrashHint", TrashLabel(language, TrashText::TrashIsEmpty));
  SetText(window, "Panel/btnEmptyTrash/btnEmptyTrash_txt",
          TrashLabel(language, TrashText::EmptyTrash));
  SetText(window, "Panel/btnCloseTrash/btnCloseTrash_txt", str(2, 11));
  SetText(ask, "Panel/ttl_empty_ask", TrashLabel(language, TrashText::EmptyTrashAsk));
  SetText(ask, "Panel/btnEmptyNo/btnEmptyNo_txt", str(2, 9));
  SetText(ask, "Panel/btnEmptyYes/btnEmptyYes_txt", TrashLabel(language, TrashText::EmptyTrash));
}

void TrashWindow::Redraw() {
  if (!row0 || !row0->parent()) return;
  const Trash* trash = TrashOf(engine());
  const int count = trash ? static_cast<int>(trash->entries().size()) : 0;
  if (!rows_)
    rows_ = std::make_unique<ListWindow>(
        engine(), [this](GameObject& row, int index) { Fill(row, index); },
        RowParts{"Trash", "Restore", "Purge"});
  const platform::RectTransform& layout = row0->rect();
  const RowGeometry geometry{layout.anchorMin().x, layout.anchorMax().x, layout.anchorMin().y,
                             layout.anchorMax().y - layout.anchorMin().y, 0.02f};
  // The template doubles as row 0, so it is filled here for the newest entry and hidden when the
  // trash is empty.
  row0->SetActive(count > 0);
  if (count > 0) Fill(*row0, 0);
  if (GameObject* hint = window ? window->Find("Panel/TrashHint") : nullptr)
    hint->SetActive(count == 0);
  rows_->Draw(*row0, count, geometry);
}

const TrashEntry* TrashWindow::EntryOfRow(int row) const {
  const Trash* trash = TrashOf(engine());
  if (!trash || row < 0 || static_cast<size_t>(row) >= trash->entries().size()) return nullptr;
  // Entries are stored oldest first and shown newest first. With 5 entries, row 0 reads index 4
  // and row 4 reads index 0. The pointer is good only until the trash changes.
  return &trash->entries()[trash->entries().size() - 1 - static_cast<size_t>(row)];
}

const TrashEntry* TrashWindow::TappedEntry() const {
  const GameObject* tapped = engine().eventSystem().currentSelectedGameObject;
  // A tapped button carries its row's number in its name, and a number outside the list gives
  // null.
  return tapped ? EntryOfRow(RowIndex(tapped->name())) : nullptr;
}

void TrashWindow::Fill(GameObject& row, int index) {
  const TrashEntry* entry = EntryOfRow(index);
  if (!entry) return;
  const int language = Global(engine()).LANGUAGE();
  const bool category = entry->kind == TrashEntry::Kind::Category;
  const std::string title =
      category ? entry->category.name.value_or("") : entry->note.shorttext.value_or("");
  // A deleted category has no category of its own to name, so the word for "category" stands in
  // that place.
  const std::string where =
      category ? TrashLabel(language, TrashText::Category) : entry->category.name.value_or("");
  const std::int64_t now = UnixSeconds(platform::WallClockOf(engine())->Now());
  // Called before the row is named for its entry: its parts carry the template's names.
  SetText(&row, "0000Trash/Text", title);
  // The age is worked out when the row is filled, so it does not advance while the window merely
  // stays open.
  SetText(&row, "0000Trash/Info", where + " · " + AgeText(language, now - entry->deleted));
}

void TrashWindow::Restore() {
  const TrashEntry* entry = TappedEntry();
  if (!entry) return;
  if (UI* ui = engine().FindObjectOfType<UI>()) ui->RestoreFromTrash(entry->id);
  Redraw();
}

void TrashWindow::Purge() {
  const TrashEntry* entry = TappedEntry();
  Trash* trash = TrashOf(engine());
  if (!entry || !trash) return;
  // Taken before Remove, which invalidates the entry pointer; the undo bar is compared by this id
  // afterwards.
  const std::int64_t id = entry->id;
  trash->Remove(id);
  // A bar offering some other entry stays, since that one can still be restored.
  if (UndoBar* bar = engine().FindObjectOfType<UndoBar>(); bar && bar->entry() == id) bar->Hide();
  Redraw();
}

void TrashWindow::btnEmptyTrash() {
  if (ask) ask->SetActive(true);
}

void TrashWindow::btnEmptyTrashYes() {
  if (ask) ask->SetActive(false);
  if (Trash* trash = TrashOf(engine())) trash->Clear();
  // After clearing, no entry is left for the bar to bring back, whichever it offered.
  if (UndoBar* bar = engine().FindObjectOfType<UndoBar>()) bar->Hide();
  Redraw();
}

void TrashWindow::btnEmptyTrashNo() {
  if (ask) ask->SetActive(false);
}

bool TrashOnBack(platform::Engine& engine) {
  // Hiding the bar does not use up the key: with the window closed the result is still false and
  // Back goes on to its next step.
  if (UndoBar* bar = engine.FindObjectOfType<UndoBar>()) bar->Hide();
  TrashWindow* trash = engine.FindObjectOfType<TrashWindow>();
  if (!trash || !trash->shown()) return false;
  trash->btnCloseTrash();
  return true;
}

}  // namespace vn
