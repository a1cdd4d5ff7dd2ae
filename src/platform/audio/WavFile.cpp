/*
 * Decodes audio from memory or a file into float samples through libsndfile. FromMemory and
 * FromFile supply only the way to open the handle; Read opens it and picks how blocks are stored,
 * and Decode owns the handle, checks the header and loops over the blocks. A failed open, a bad
 * header or a decoding error is thrown as WavError.
 */
#include "platform/audio/WavFile.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <string>

namespace vn::platform {

namespace {

constexpr sf_count_t kBlockFrames = 16384;
// A header may claim any length: room is made up front only for what a sane file holds
// (an hour of 8 channels at 192 kHz), the rest grows as it is read.
constexpr sf_count_t kMostReserved = sf_count_t{3600} * 192000 * 8;

struct Closer {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using File = std::unique_ptr<SNDFILE, Closer>;

// Bytes in memory seen through libsndfile's virtual I/O.
struct Memory {
  std::span<const std::uint8_t> bytes;
  sf_count_t at = 0;
};

sf_count_t MemoryLength(void* user) {
  return static_cast<sf_count_t>(static_cast<Memory*>(user)->bytes.size());
}

// Clamping keeps the position within 0 to size, which MemoryRead relies on: with 100 bytes, at 90,
// a move of 20 from there ends at 100.
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
  auto& m = *static_cast<Memory*>(user);
  const auto size = static_cast<sf_count_t>(m.bytes.size());
  const sf_count_t base = whence == SEEK_CUR ? m.at : whence == SEEK_END ? size : 0;
  m.at = std::clamp<sf_count_t>(base + offset, 0, size);
  return m.at;
}

sf_count_t MemoryRead(void* to, sf_count_t count, void* user) {
  auto& m = *static_cast<Memory*>(user);
  // A read near the end is cut short: 16 bytes asked at 90 of 100 give 10, and at the end 0.
  const sf_count_t n =
      std::clamp<sf_count_t>(count, 0, static_cast<sf_count_t>(m.bytes.size()) - m.at);
  std::copy_n(m.bytes.data() + m.at, n, static_cast<std::uint8_t*>(to));
  m.at += n;
  return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) {
  return 0;
}

sf_count_t MemoryTell(void* user) {
  return static_cast<Memory*>(user)->at;
}

// Reads every frame, a block at a time, handing each block to `take(block, frames)`.
template <class Take>
WavAudio Decode(SNDFILE* raw, const SF_INFO& info, bool mono, Take take) {
  // Taken over before the checks, so that the handle is closed when they throw.
  File file(raw);
  if (info.channels < 1 || info.samplerate < 1 || info.samplerate > 1'000'000)
    throw WavError("bad channel count or rate");
  WavAudio audio{mono ? 1 : info.channels, info.samplerate, {}};
  const auto channels = static_cast<size_t>(info.channels);
  // Divided rather than multiplied, so a huge claimed frame count cannot overflow the test.
  if (info.frames > 0 && info.frames <= kMostReserved / info.channels)
    audio.samples.reserve(static_cast<size_t>(info.frames) * (mono ? 1 : channels));
  std::vector<float> block(static_cast<size_t>(kBlockFrames) * channels);
  for (;;) {
    const sf_count_t frames = sf_readf_float(file.get(), block.data(), kBlockFrames);
    if (frames <= 0) break;
    take(audio, std::span<const float>(block.data(), static_cast<size_t>(frames) * channels));
  }
  // A read of 0 frames can mean the end or a failure; the error state tells them apart.
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) throw WavError(sf_strerror(file.get()));
  return audio;
}

void Append(WavAudio& audio, std::span<const float> block) {
  audio.samples.insert(audio.samples.end(), block.begin(), block.end());
}

template <class Open>
WavAudio Read(Open open, bool mono) {
  SF_INFO info{};
  SNDFILE* file = open(info);
  // Without a handle, libsndfile gives the error of the last failed open.
  if (!file) throw WavError(sf_strerror(nullptr));
  // Taken before Decode has checked the header, hence at least 1 as the divisor.
  const auto channels = static_cast<size_t>(std::max(info.channels, 1));
  if (!mono) return Decode(file, info, false, Append);
  return Decode(file, info, true, [channels](WavAudio& audio, std::span<const float> block) {
    if (channels == 1) return Append(audio, block);
    // Summed and divided as DownmixToMono does, so both give the same values.
    for (size_t f = 0; f < block.size() / channels; ++f) {
      // A stereo frame of 0.5 and 0.25 gives 0.375.
      float sum = 0.0f;
      for (size_t c = 0; c < channels; ++c) sum += block[f * channels + c];
      audio.samples.push_back(sum / static_cast<float>(channels));
    }
  });
}

WavAudio FromMemory(std::span<const std::uint8_t> bytes, bool mono) {
  // Both locals are used through pointers during decoding; Decode closes the handle before they go
  // out of scope.
  Memory memory{bytes};
  SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
  return Read([&](SF_INFO& info) { return sf_open_virtual(&io, SFM_READ, &info, &memory); }, mono);
}

WavAudio FromFile(const std::filesystem::path& path, bool mono) {
  try {
    return Read([&](SF_INFO& info) { return sf_open(path.c_str(), SFM_READ, &info); }, mono);
  } catch (const WavError& e) {
    throw WavError(path.string() + ": " + e.what());
  }
}

}  // namespace

WavAudio ParseWav(std::span<const std::uint8_t> bytes) {
  return FromMemory(bytes, false);
}

WavAudio ParseWavMono(std::span<const std::uint8_t> bytes) {
  return FromMemory(bytes, true);
}

WavAudio ReadWav(const std::filesystem::path& path) {
  return FromFile(path, false);
}

WavAudio ReadWavMono(const std::filesystem::path& path) {
  return FromFile(path, true);
}

}  // namespace vn::platform
