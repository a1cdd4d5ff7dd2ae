#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vn::platform {
class AudioClip;
}

namespace vn {

struct Config;

// Turns a recorded clip into the audio content of a recognition request.
class AudioConvert {
 public:
  static constexpr std::size_t kWavHeaderBytes = 44;

  // A sample as a 16-bit value: sample x 32767 truncated toward zero. Samples beyond [-1, 1]
  // saturate at +-32767 instead of wrapping around, and NaN becomes 0.
  static std::int16_t ToPcm16(float sample);

  // The 44-byte header followed by every sample as 16-bit little-endian PCM. Byte rate and
  // block align are those of one channel, whatever the clip's channel count.
  static std::vector<std::uint8_t> ToWav(const platform::AudioClip& clip);

  // Standard Base64 with padding.
  static std::string ToBase64(std::span<const std::uint8_t> bytes);

  // The Base64 of the clip's WAV image. Only LINEAR16 converts; any other encoding throws
  // std::invalid_argument("<ENCODING> doesn't supported for converting!"). With
  // useVolumeMultiplier the clip's samples are first amplified and replaced, rounded through
  // 16 bits as they will be sent.
  static std::string ToContent(platform::AudioClip& clip, const Config& config);
};

}  // namespace vn
