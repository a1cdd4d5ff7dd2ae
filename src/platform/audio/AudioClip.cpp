/*
 * Stores interleaved audio in one of two buffers, floats or 16-bit values, and reads and writes
 * both as floats. The factories check the arguments before the private constructor runs, and
 * pcm16_ then decides which buffer size(), GetData and SetData use. Offsets count frames, while
 * the copy loops count single samples, so an offset is multiplied by the channel count first.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace vn::platform {

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels,
                                             int frequency) {
  if (lengthSamples < 0 || channels < 1 || frequency < 1)
    throw std::invalid_argument("AudioClip needs a length >= 0, channels >= 1 and a rate >= 1");
  return std::shared_ptr<AudioClip>(
      new AudioClip(std::move(name), lengthSamples, channels, frequency));
}

std::shared_ptr<AudioClip> AudioClip::CreatePcm16(std::string name, std::vector<std::int16_t> pcm,
                                                  int channels, int frequency) {
  if (channels < 1 || frequency < 1)
    throw std::invalid_argument("AudioClip needs a length >= 0, channels >= 1 and a rate >= 1");
  const size_t n = static_cast<size_t>(channels);
  // Six values in two channels make three frames; seven are rejected. The frame count must fit
  // samples_, which is an int.
  if (pcm.size() % n != 0 || pcm.size() / n > static_cast<size_t>(INT_MAX))
    throw std::invalid_argument("AudioClip samples must be whole frames within an int's range");
  // Built with length 0 so that no float buffer is allocated beside the 16-bit one; the real frame
  // count is set right after.
  auto clip = std::shared_ptr<AudioClip>(new AudioClip(std::move(name), 0, channels, frequency));
  clip->samples_ = static_cast<int>(pcm.size() / n);
  clip->pcm16_ = true;
  clip->pcm_ = std::move(pcm);
  return clip;
}

AudioClip::AudioClip(std::string name, int samples, int channels, int frequency)
    : name_(std::move(name)),
      samples_(samples),
      channels_(channels),
      frequency_(frequency),
      data_(static_cast<size_t>(samples) * static_cast<size_t>(channels), 0.0f) {}

const std::vector<float>& AudioClip::data() const {
  if (pcm16_) throw std::logic_error("a 16-bit clip has no floats to hand out; use GetData");
  return data_;
}

bool AudioClip::GetData(std::span<float> out, int offsetSamples) const {
  const size_t size = this->size();
  // An empty clip must be turned away here, because the wrap below takes a remainder by size.
  if (size == 0 || offsetSamples < 0 || offsetSamples >= samples_) return false;
  size_t at = static_cast<size_t>(offsetSamples) * static_cast<size_t>(channels_);
  for (size_t done = 0; done < out.size();) {
    // Copies up to the clip's end, then goes on from its start. In a mono clip of 10 samples,
    // reading 8 from offset 7 takes 3, wraps to 0 and takes 5. A request longer than the clip
    // repeats it.
    const size_t n = std::min(out.size() - done, size - at);
    if (pcm16_) {
      for (size_t i = 0; i < n; ++i) out[done + i] = static_cast<float>(pcm_[at + i]) / 32767.0f;
    } else {
      std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(at), n,
                  out.begin() + static_cast<std::ptrdiff_t>(done));
    }
    done += n;
    at = (at + n) % size;
  }
  return true;
}

bool AudioClip::SetData(std::span<const float> in, int offsetSamples) {
  const size_t size = this->size();
  if (size == 0 || offsetSamples < 0 || offsetSamples >= samples_) return false;
  size_t at = static_cast<size_t>(offsetSamples) * static_cast<size_t>(channels_);
  for (size_t done = 0; done < in.size();) {
    // Wraps as GetData does; input longer than the clip overwrites what this call wrote first.
    const size_t n = std::min(in.size() - done, size - at);
    if (pcm16_) {
      for (size_t i = 0; i < n; ++i) pcm_[at + i] = Pcm16FromFloat(in[done + i]);
    } else {
      std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(done), n,
                  data_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    done += n;
    at = (at + n) % size;
  }
  return true;
}

std::int16_t Pcm16FromFloat(float sample) {
  // NaN would fail both range checks below and reach the integer cast, which is undefined for it.
  if (std::isnan(sample)) return 0;
  const float scaled = sample * 32767.0f;
  if (scaled >= 32767.0f) return 32767;
  if (scaled <= -32767.0f) return -32767;
  // 0.5 scales to 16383.5 and is stored as 16383; -0.5 gives -16383.
  return static_cast<std::int16_t>(scaled);  // truncates toward zero
}

}  // namespace vn::platform
