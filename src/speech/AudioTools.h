#pragma once

#include <span>

namespace vn {

class AudioTools {
 public:
  // Multiplies every sample in place by the gain `volumeMultiplier` (a gain of
  // 20 * log10(volumeMultiplier) dB) without clipping, and returns the same samples.
  static std::span<float> IncreaseVolume(std::span<float> samples, float volumeMultiplier);
};

}  // namespace vn
