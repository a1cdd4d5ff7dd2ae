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

  // The 44-byte header followed by every sample as 16-bit little-endian PCM (a 16-bit clip's
  // samples as they are). Byte rate and block align are those of one channel, whatever the
  // clip's channel count.
  static std::vector<std::uint8_t> ToWav(const platform::AudioClip& clip);

  // Standard Base64 with padding.
  static std::string ToBase64(std::span<const std::uint8_t> bytes);

  // The length of ToContent's text for `clip`.
  static std::size_t ContentSize(const platform::AudioClip& clip);

  // The Base64 of the clip's WAV image. Only LINEAR16 converts; any other encoding throws
  // std::invalid_argument("<ENCODING> doesn't supported for converting!"). With
  // useVolumeMultiplier the samples sent are amplified, rounded through 16 bits; the clip
  // itself stays as it is, so sending it again sends the same audio.
  static std::string ToContent(const platform::AudioClip& clip, const Config& config);
  // The same text appended to `out`, made in small blocks straight from the samples: no WAV
  // image or Base64 text of the whole clip is built beside it.
  static void AppendContent(const platform::AudioClip& clip, const Config& config,
                            std::string& out);
};

}  // namespace vn
