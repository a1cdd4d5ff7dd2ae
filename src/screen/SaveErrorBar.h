#pragma once

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

namespace vn::platform {
class GameObject;
}

namespace vn {

class xmldata;

// The texts of the bar and of the question asked when the window closes while a save has
// failed, in the 18 translated interface languages; every other language shows the English ones.
enum class SaveText { NotSaved, Retry, ReadOnly, CloseAsk, Stay, SaveElsewhere, QuitAnyway };
// The text in the language; "%s" in NotSaved and ReadOnly stands for the reason.
const std::string& SaveLabel(int language, SaveText text);
// The question asked when the window closes while the last save has failed, with the reason.
std::string ClosingQuestionText(int language, const std::string& failure);

// The bar at the top of the notes screen that stays while the notes are not saved: the last save
// failed (with btnRetrySave) or the notes file could not be loaded and is not saved over. It says
// why, and hides once a save succeeds. The notes file component retries by itself as well.
class SaveErrorBar : public platform::Behaviour {
 public:
  void btnRetrySave();
  void Update() override;
  // Follows what input and the other steps change: no frame of its own.
  float NextDue() const override { return platform::kNeverDue; }
  bool shown() const;

  platform::Handle<platform::GameObject> bar;

 private:
  xmldata* Notes();

  platform::Handle<xmldata> notes_;
  std::string shownText_;
};

}  // namespace vn
