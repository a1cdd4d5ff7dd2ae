#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vn::platform {

// A block of audio: `samples` sample frames of `channels` interleaved floats at `frequency` Hz.
// Reads and writes wrap around the end, so a looping capture clip can be read from any position.
// A clip holds floats, or 16-bit samples (a recorded take, at half the size): those read as
// sample / 32767, and a float written into one is stored as Pcm16FromFloat makes it.
class AudioClip {
 public:
  // Throws std::invalid_argument for a negative length or a channel count or rate below 1.
  static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels,
                                           int frequency);
  // A clip of 16-bit samples that takes `pcm` over (channels interleaved); throws as Create,
  // and for a sample count that is no whole number of frames or exceeds an int's range.
  static std::shared_ptr<AudioClip> CreatePcm16(std::string name, std::vector<std::int16_t> pcm,
                                                int channels, int frequency);

  const std::string& name() const { return name_; }
  int samples() const { return samples_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  float length() const { return static_cast<float>(samples_) / static_cast<float>(frequency_); }
  // Every float of the clip, channels interleaved; only for a clip of floats (throws
  // std::logic_error for a 16-bit one, whose samples are pcm16() or read by GetData).
  const std::vector<float>& data() const;
  bool isPcm16() const { return pcm16_; }
  // Every sample of a 16-bit clip, channels interleaved (empty for a clip of floats).
  const std::vector<std::int16_t>& pcm16() const { return pcm_; }

  // Fills `out` from sample frame `offsetSamples` on; false (and nothing read) for an empty clip
  // or an offset outside the clip.
  bool GetData(std::span<float> out, int offsetSamples) const;
  // Writes `in` from sample frame `offsetSamples` on; false (and nothing written) as for GetData.
  bool SetData(std::span<const float> in, int offsetSamples);

 private:
  AudioClip(std::string name, int samples, int channels, int frequency);
  size_t size() const { return pcm16_ ? pcm_.size() : data_.size(); }

  std::string name_;
  int samples_;
  int channels_;
  int frequency_;
  bool pcm16_ = false;
  std::vector<float> data_;
  std::vector<std::int16_t> pcm_;
};

// A sample as a 16-bit value: sample x 32767 truncated toward zero. Samples beyond [-1, 1]
// saturate at +-32767 instead of wrapping around, and NaN becomes 0.
std::int16_t Pcm16FromFloat(float sample);

}  // namespace vn::platform
