#pragma once

#include <memory>

#include "core/SceneController.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneManager.h"

namespace vn::platform {
class Dropdown;
}

namespace vn {

class lng;

// Controller of the "start" scene. On the first launch the user picks the interface language in
// the choice window, preselected from the system language; the save button (or Back) stores it
// and the notes screen loads in the background behind the progress bar "p2". Later launches load
// the notes screen at once.
class start : public platform::Behaviour, public SceneController {
 public:
  void onStart() override;
  void LoadDropDown();
  // The labels follow the dropdown's current entry; the argument is not used.
  void LanguageDropdownOnValueChanged(int value);
  void btnSave();
  void LoadLevel();

  // Back (Escape) on the choice window, and the progress bar.
  void Update() override;
  float NextDue() const override;

  // The bar's right edge at progress p (clamped to 0..1), a fraction of its parent's width.
  static float ProgressRight(float p);
  static constexpr float kProgressTop = 0.2765f;

  std::shared_ptr<platform::AsyncOperation> async;
  bool isLoading = false;
  platform::Handle<platform::Dropdown> dropdown;
  platform::Handle<lng> L;

 private:
  platform::Coroutine LoadLevelRoutine();
  // Writes the dropdown's language into "LANGUAGE" and "LANGUAGE_TRUE"; "LANGUAGE" falls back
  // to English (United Kingdom) for a language without interface texts.
  void StoreChoice();
  void SetLabels();
  void ShowProgress();
  bool loadStarted_ = false;
};

}  // namespace vn
