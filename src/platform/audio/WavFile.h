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

// Decoded audio: interleaved samples scaled to [-1, 1) (float files may go beyond).
struct WavAudio {
  int channels = 1;
  int sampleRate = 0;
  std::vector<float> samples;
};

// Decode any file libsndfile reads (WAV in 8 to 32-bit integer or float, FLAC, Ogg Vorbis, Opus
// where the library has them); anything else throws WavError. 16-bit samples are v / 32768.
// A WAV data chunk that claims more bytes than present is cut to the file.
WavAudio ParseWav(std::span<const std::uint8_t> bytes);
WavAudio ReadWav(const std::filesystem::path& path);
// The same mixed down to one channel as the samples are decoded (the channels averaged, as
// DownmixToMono does), so no interleaved copy of a long recording is made. Files are read a
// block at a time: only the samples are held, never the file's bytes.
WavAudio ParseWavMono(std::span<const std::uint8_t> bytes);
WavAudio ReadWavMono(const std::filesystem::path& path);

}  // namespace vn::platform
