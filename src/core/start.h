#pragma once

#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneManager.h"

namespace vn {

class lng;

// Controller of the "start" scene. Later launches go straight on to the notes screen; the
// first-launch language choice is not built yet, so a first launch also goes on, in English.
class start : public platform::Behaviour {
 public:
  void onStart();
  void LoadLevel();

  std::shared_ptr<platform::AsyncOperation> async;
  bool isLoading = false;
  platform::Handle<lng> L;

 private:
  platform::Coroutine LoadLevelRoutine();
};

}  // namespace vn
