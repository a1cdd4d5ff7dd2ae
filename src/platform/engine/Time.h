#pragma once

namespace vn::platform {

// Engine time: advanced once per frame by the frame's length.
struct Time {
  float time = 0.0f;       // seconds since the engine started
  float deltaTime = 0.0f;  // length of the current frame
  long frameCount = 0;
};

}  // namespace vn::platform
