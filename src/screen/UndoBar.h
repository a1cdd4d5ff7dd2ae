#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

namespace vn::platform {
class GameObject;
}

namespace vn {

// The bar at the bottom of the notes screen that says what a delete removed and offers to undo
// it, for 8 seconds. A newer delete replaces what it shows; the Back key hides it.
class UndoBar : public platform::Behaviour {
 public:
  static constexpr float kShownFor = 8.0f;

  // Shows `text` with the undo button for the trash entry `entry`.
  void Show(std::int64_t entry, const std::string& text);
  // Shows `text` without the undo button: a delete that did not happen.
  void ShowFailure(const std::string& text);
  void Hide();
  bool shown() const;
  std::int64_t entry() const { return entry_; }

  // Puts the entry back where it was (UI::RestoreFromTrash) and hides the bar.
  void btnUndo();
  void Update() override;
  float NextDue() const override;

  platform::Handle<platform::GameObject> bar;

 private:
  void Present(const std::string& text, bool undoable);

  std::int64_t entry_ = 0;
  float until_ = 0.0f;
};

}  // namespace vn
