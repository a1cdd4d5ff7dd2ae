#pragma once

#include "platform/engine/Behaviour.h"

namespace vn {

// Controller of the notes screen.
class UI : public platform::Behaviour {
 public:
  void onStart();
};

}  // namespace vn
