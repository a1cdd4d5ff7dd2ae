#pragma once

#include "platform/engine/Math.h"

namespace vn {

// The swatch colour of a colour index: 1 red, 2 orange, 3 green, 4 purple, every other value
// opaque white.
platform::Color PaletteColor(int color);

// The colour index after one tap on a swatch: 0, 1, 2, 3, 4, 0; 5 and above become 0 and a
// negative value counts up by one.
int NextColor(int color);

}  // namespace vn
