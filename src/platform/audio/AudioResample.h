#pragma once

#include <span>
#include <vector>

namespace vn::platform {

// Averages the channels of interleaved samples into one.
std::vector<float> DownmixToMono(std::span<const float> interleaved, int channels);

// Mono samples at `fromRate` turned into `toRate` by linear interpolation; the result lasts as
// long as the input (rounded to whole samples).
std::vector<float> ResampleLinear(std::span<const float> mono, int fromRate, int toRate);

}  // namespace vn::platform
