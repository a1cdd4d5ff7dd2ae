#include "screen/Palette.h"

namespace vn {

platform::Color PaletteColor(int color) {
  auto rgb = [](float r, float g, float b) {
    return platform::Color{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
  };
  switch (color) {
    case 1:
      return rgb(250, 29, 35);
    case 2:
      return rgb(234, 91, 12);
    case 3:
      return rgb(104, 136, 22);
    case 4:
      return rgb(92, 43, 113);
    default:
      return rgb(255, 255, 255);
  }
}

int NextColor(int color) {
  // Widened so that the largest int does not overflow on its way to 0.
  const long long next = static_cast<long long>(color) + 1;
  return next >= 5 ? 0 : static_cast<int>(next);
}

}  // namespace vn
