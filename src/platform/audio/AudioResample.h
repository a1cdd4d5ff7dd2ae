#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace vn::platform {

// Averages the channels of interleaved samples into one.
std::vector<float> DownmixToMono(std::span<const float> interleaved, int channels);

// Mono samples at `fromRate` turned into `toRate` by linear interpolation; the result lasts as
// long as the input (rounded to whole samples).
std::vector<float> ResampleLinear(std::span<const float> mono, int fromRate, int toRate);

// ResampleLinear's length and its sample i (< that length; `step` = fromRate / toRate), for
// resampling as samples are needed.
size_t ResampledLength(size_t samples, int fromRate, int toRate);
float ResampledSample(std::span<const float> mono, double step, size_t i);

}  // namespace vn::platform
