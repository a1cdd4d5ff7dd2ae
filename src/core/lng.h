#pragma once

#include <string>
#include <vector>

#include "core/Lang.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

namespace vn {

// The scene's string table and the single entry point of both scenes: at scene start it fills
// the table, then starts the scene's controller (`start` in "start", `UI` everywhere else), the
// behaviour that implements SceneController.
class lng : public platform::Behaviour {
 public:
  lng();

  void Start() override;
  float NextDue() const override { return platform::kNeverDue; }

  // The controller it started.
  platform::Handle<platform::Behaviour> ui;
  Lang L;
  std::vector<std::string> LanguageTR;
};

}  // namespace vn
