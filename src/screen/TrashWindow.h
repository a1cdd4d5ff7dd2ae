#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

namespace vn::platform {
class Engine;
class GameObject;
}  // namespace vn::platform

namespace vn {

class ListWindow;
struct TrashEntry;

// The trash window, opened from the settings window: one row per trash entry, newest first,
// with its title or name, its category and its age, a button that puts it back and one that
// deletes it for good; and a button that empties the whole trash after asking.
//
// Rows are named as the other lists' are, for the entry's position in the window: the template
// "Trash1" with its parts "0000Trash" (the labels "Text" and "Info"), "0000Restore" and
// "0000Purge"; row 3 is "0003Trash1" with "0003Restore".
class TrashWindow : public platform::Behaviour {
 public:
  TrashWindow();
  ~TrashWindow() override;

  void btnTrash();
  void btnCloseTrash();
  void Restore();
  void Purge();
  void btnEmptyTrash();
  void btnEmptyTrashYes();
  void btnEmptyTrashNo();

  // Labels the settings window's trash button whenever the language changed since.
  void Update() override;
  // Follows what input and the other steps change: no frame of its own.
  float NextDue() const override { return platform::kNeverDue; }

  bool shown() const;
  // Draws the rows again from the trash as it is now.
  void Redraw();

  platform::Handle<platform::GameObject> window;
  platform::Handle<platform::GameObject> row0;
  platform::Handle<platform::GameObject> ask;
  platform::Handle<platform::GameObject> button;  // in the settings window

 private:
  // The entry shown on row `row`, or null.
  const TrashEntry* EntryOfRow(int row) const;
  const TrashEntry* TappedEntry() const;
  void Relabel();
  void Fill(platform::GameObject& row, int index);

  std::unique_ptr<ListWindow> rows_;
  int buttonLanguage_ = -1;
};

// The Back key on the notes screen: hides the undo bar and closes the trash window when it is
// open; true when it closed the window (Back then does nothing more).
bool TrashOnBack(platform::Engine& engine);

}  // namespace vn
