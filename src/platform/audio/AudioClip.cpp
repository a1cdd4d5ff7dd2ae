#include "platform/audio/AudioClip.h"

#include <stdexcept>

namespace vn::platform {

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels,
                                             int frequency) {
  if (lengthSamples < 0 || channels < 1 || frequency < 1)
    throw std::invalid_argument("AudioClip needs a length >= 0, channels >= 1 and a rate >= 1");
  return std::shared_ptr<AudioClip>(
      new AudioClip(std::move(name), lengthSamples, channels, frequency));
}

AudioClip::AudioClip(std::string name, int samples, int channels, int frequency)
    : name_(std::move(name)),
      samples_(samples),
      channels_(channels),
      frequency_(frequency),
      data_(static_cast<size_t>(samples) * static_cast<size_t>(channels), 0.0f) {}

bool AudioClip::GetData(std::span<float> out, int offsetSamples) const {
  if (data_.empty() || offsetSamples < 0 || offsetSamples >= samples_) return false;
  size_t at = static_cast<size_t>(offsetSamples) * static_cast<size_t>(channels_);
  for (float& value : out) {
    value = data_[at];
    if (++at == data_.size()) at = 0;
  }
  return true;
}

bool AudioClip::SetData(std::span<const float> in, int offsetSamples) {
  if (data_.empty() || offsetSamples < 0 || offsetSamples >= samples_) return false;
  size_t at = static_cast<size_t>(offsetSamples) * static_cast<size_t>(channels_);
  for (float value : in) {
    data_[at] = value;
    if (++at == data_.size()) at = 0;
  }
  return true;
}

}  // namespace vn::platform
