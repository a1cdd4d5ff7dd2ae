#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

namespace vn::platform {

struct WavError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Decoded 16-bit PCM audio: interleaved samples scaled to [-1, 1).
struct WavAudio {
  int channels = 1;
  int sampleRate = 0;
  std::vector<float> samples;
};

// Reads a RIFF/WAVE image with 16-bit PCM data (plain or extensible format); any other
// content throws WavError. A data chunk that claims more bytes than present is cut to the file.
WavAudio ParseWav(std::span<const std::uint8_t> bytes);
WavAudio ReadWav(const std::filesystem::path& path);
// The same mixed down to one channel as the samples are decoded (the channels averaged, as
// DownmixToMono does), so no interleaved copy of a long recording is made. Files are read a
// block at a time: only the samples are held, never the file's bytes.
WavAudio ParseWavMono(std::span<const std::uint8_t> bytes);
WavAudio ReadWavMono(const std::filesystem::path& path);

}  // namespace vn::platform
