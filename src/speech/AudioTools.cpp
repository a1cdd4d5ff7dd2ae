/*
 * Applies a linear gain to samples in the caller's own buffer.
 */
#include "speech/AudioTools.h"

namespace vn {

std::span<float> AudioTools::IncreaseVolume(std::span<float> samples, float volumeMultiplier) {
  for (float& sample : samples) sample *= volumeMultiplier;
  return samples;
}

}  // namespace vn
