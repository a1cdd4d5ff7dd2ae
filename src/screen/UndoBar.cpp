/*
 * Shows one message at a time with a deadline that Update checks, and hands the remembered trash
 * entry to UI::RestoreFromTrash when undo is tapped.
 */
#include "screen/UndoBar.h"

#include "core/Global.h"
#include "core/SceneObjects.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"
#include "screen/TrashLabels.h"
#include "screen/UI.h"

namespace vn {

void UndoBar::Show(std::int64_t entry, const std::string& text) {
  entry_ = entry;
  Present(text, true);
}

void UndoBar::ShowFailure(const std::string& text) {
  entry_ = 0;
  Present(text, false);
}

void UndoBar::Present(const std::string& text, bool undoable) {
  if (!bar) return;
  bar->SetActive(true);
  SetText(bar, "txt_undo", text);
  if (platform::GameObject* button = bar->Find("btnUndo")) {
    button->SetActive(undoable);
    SetText(button, "btnUndo_txt", TrashLabel(Global(engine()).LANGUAGE(), TrashText::Undo));
  }
  // Every message gets a fresh deadline: one presented at 100 s hides at 108 s, even if the one
  // before it was due sooner.
  until_ = engine().time().time + kShownFor;
}

void UndoBar::Hide() {
  entry_ = 0;
  if (bar) bar->SetActive(false);
}

bool UndoBar::shown() const {
  return bar && bar->activeSelf();
}

void UndoBar::btnUndo() {
  // Hide clears entry_, so the id is copied first; 0 means there is nothing to undo.
  const std::int64_t entry = entry_;
  Hide();
  if (UI* ui = engine().FindObjectOfType<UI>(); ui && entry != 0) ui->RestoreFromTrash(entry);
}

float UndoBar::NextDue() const {
  return shown() ? until_ : platform::kNeverDue;
}

void UndoBar::Update() {
  if (shown() && engine().time().time >= until_) Hide();
}

}  // namespace vn
