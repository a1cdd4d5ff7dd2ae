#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace vn {

// Animates the image of its own object: every frame shows the next sprite of `frames`,
// starting over after the last.
class gif : public platform::Behaviour {
 public:
  void Update() override;

  std::vector<std::string> frames;
  std::size_t index = 0;
};

}  // namespace vn
