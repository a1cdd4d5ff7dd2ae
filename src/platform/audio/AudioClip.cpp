#include "platform/audio/AudioClip.h"

#include <algorithm>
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
  for (size_t done = 0; done < out.size();) {
    const size_t n = std::min(out.size() - done, data_.size() - at);
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(at), n,
                out.begin() + static_cast<std::ptrdiff_t>(done));
    done += n;
    at = (at + n) % data_.size();
  }
  return true;
}

bool AudioClip::SetData(std::span<const float> in, int offsetSamples) {
  if (data_.empty() || offsetSamples < 0 || offsetSamples >= samples_) return false;
  size_t at = static_cast<size_t>(offsetSamples) * static_cast<size_t>(channels_);
  for (size_t done = 0; done < in.size();) {
    const size_t n = std::min(in.size() - done, data_.size() - at);
    std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(done), n,
                data_.begin() + static_cast<std::ptrdiff_t>(at));
    done += n;
    at = (at + n) % data_.size();
  }
  return true;
}

}  // namespace vn::platform
