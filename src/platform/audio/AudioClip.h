#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vn::platform {

// A block of audio: `samples` sample frames of `channels` interleaved floats at `frequency` Hz.
// Reads and writes wrap around the end, so a looping capture clip can be read from any position.
class AudioClip {
 public:
  // Throws std::invalid_argument for a negative length or a channel count or rate below 1.
  static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels,
                                           int frequency);

  const std::string& name() const { return name_; }
  int samples() const { return samples_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  float length() const { return static_cast<float>(samples_) / static_cast<float>(frequency_); }
  // Every float of the clip, channels interleaved.
  const std::vector<float>& data() const { return data_; }

  // Fills `out` from sample frame `offsetSamples` on; false (and nothing read) for an empty clip
  // or an offset outside the clip.
  bool GetData(std::span<float> out, int offsetSamples) const;
  // Writes `in` from sample frame `offsetSamples` on; false (and nothing written) as for GetData.
  bool SetData(std::span<const float> in, int offsetSamples);

 private:
  AudioClip(std::string name, int samples, int channels, int frequency);

  std::string name_;
  int samples_;
  int channels_;
  int frequency_;
  std::vector<float> data_;
};

}  // namespace vn::platform
