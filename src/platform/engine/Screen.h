#pragma once

namespace vn::platform {

// The drawing surface in pixels; the window keeps it in step with its own size.
struct Screen {
  int width = 1080;
  int height = 1920;
};

}  // namespace vn::platform
