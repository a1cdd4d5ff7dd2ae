#include "platform/audio/WavFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace vn::platform {

namespace {

std::uint32_t U32(std::span<const std::uint8_t> b, size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t U16(std::span<const std::uint8_t> b, size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

bool Tag(std::span<const std::uint8_t> b, size_t at, std::string_view tag) {
  return std::memcmp(b.data() + at, tag.data(), 4) == 0;
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// A WAV image of `size` bytes, read piece by piece: `read(at, n)` gives n bytes from `at` on
// (within the image). An image in memory hands out views of itself; a file reads them.
struct Image {
  size_t size;
  std::function<std::span<const std::uint8_t>(size_t at, size_t n)> read;
};

// Where the samples are: the format (samples left empty) and the data chunk's bytes.
struct Layout {
  WavAudio format;
  size_t dataAt = 0;
  size_t dataBytes = 0;
};

Layout FindChunks(const Image& image) {
  if (image.size < 12) throw WavError("not a RIFF/WAVE file");
  const auto riff = image.read(0, 12);
  if (!Tag(riff, 0, "RIFF") || !Tag(riff, 8, "WAVE")) throw WavError("not a RIFF/WAVE file");

  std::optional<WavAudio> format;
  Layout layout;
  bool haveData = false;
  size_t at = 12;
  while (at + 8 <= image.size) {
    std::array<std::uint8_t, 8> head{};  // kept: the next read may reuse the file's block
    const auto read = image.read(at, 8);
    std::copy(read.begin(), read.end(), head.begin());
    const size_t size = U32(head, 4);
    const size_t body = at + 8;
    const size_t available = std::min(size, image.size - body);
    if (Tag(head, 0, "fmt ")) {
      if (available < 16) throw WavError("format chunk too short");
      const auto fmt = image.read(body, std::min<size_t>(available, 26));
      std::uint16_t tag = U16(fmt, 0);
      if (tag == kFormatExtensible && available >= 26) tag = U16(fmt, 24);
      const int channels = U16(fmt, 2);
      const std::uint32_t rate = U32(fmt, 4);
      const int bits = U16(fmt, 14);
      if (tag != kFormatPcm || bits != 16) throw WavError("only 16-bit PCM is supported");
      if (channels < 1 || rate < 1 || rate > 1'000'000) throw WavError("bad channel count or rate");
      format = WavAudio{channels, static_cast<int>(rate), {}};
    } else if (Tag(head, 0, "data") && !haveData) {
      layout.dataAt = body;
      layout.dataBytes = available;
      haveData = true;
    }
    if (size > image.size - body) break;
    at = body + size + (size & 1);  // chunks are padded to an even length
  }
  if (!format) throw WavError("no format chunk");
  if (!haveData) throw WavError("no data chunk");
  layout.format = std::move(*format);
  return layout;
}

float Sample(std::span<const std::uint8_t> data, size_t i) {
  return static_cast<float>(static_cast<std::int16_t>(U16(data, i * 2))) / 32768.0f;
}

// Calls decode(frames, firstFrame) for the data chunk's whole frames, a block at a time.
template <class Decode>
void ForEachBlock(const Image& image, const Layout& layout, Decode decode) {
  const size_t frameBytes = static_cast<size_t>(layout.format.channels) * 2;
  const size_t frames = layout.dataBytes / frameBytes;
  const size_t perBlock = std::max<size_t>(1, (size_t{64} * 1024) / frameBytes);
  for (size_t first = 0; first < frames; first += perBlock) {
    const size_t n = std::min(perBlock, frames - first);
    decode(image.read(layout.dataAt + first * frameBytes, n * frameBytes), first);
  }
}

WavAudio Decode(const Image& image) {
  Layout layout = FindChunks(image);
  const auto channels = static_cast<size_t>(layout.format.channels);
  layout.format.samples.resize(layout.dataBytes / (channels * 2) * channels);
  ForEachBlock(image, layout, [&](std::span<const std::uint8_t> block, size_t first) {
    for (size_t i = 0; i < block.size() / 2; ++i)
      layout.format.samples[first * channels + i] = Sample(block, i);
  });
  return std::move(layout.format);
}

WavAudio DecodeMono(const Image& image) {
  Layout layout = FindChunks(image);
  const auto channels = static_cast<size_t>(layout.format.channels);
  layout.format.samples.resize(layout.dataBytes / (channels * 2));
  ForEachBlock(image, layout, [&](std::span<const std::uint8_t> block, size_t first) {
    for (size_t f = 0; f < block.size() / (channels * 2); ++f) {
      // Summed and divided as DownmixToMono does, so both give the same values.
      float sum = 0.0f;
      for (size_t c = 0; c < channels; ++c) sum += Sample(block, f * channels + c);
      layout.format.samples[first + f] =
          channels == 1 ? sum : sum / static_cast<float>(layout.format.channels);
    }
  });
  layout.format.channels = 1;
  return std::move(layout.format);
}

Image InMemory(std::span<const std::uint8_t> bytes) {
  return {bytes.size(), [bytes](size_t at, size_t n) { return bytes.subspan(at, n); }};
}

// Decodes the file a block at a time, so only the samples are held, not the file's bytes.
template <class DecodeImage>
WavAudio ReadWith(const std::filesystem::path& path, DecodeImage decode) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw WavError("cannot open " + path.string());
  const std::streamoff end = in.tellg();
  std::vector<std::uint8_t> block;
  const Image image{end > 0 ? static_cast<size_t>(end) : 0, [&](size_t at, size_t n) {
                      block.resize(n);
                      in.seekg(static_cast<std::streamoff>(at));
                      in.read(reinterpret_cast<char*>(block.data()),
                              static_cast<std::streamsize>(n));
                      if (!in || in.gcount() != static_cast<std::streamsize>(n))
                        throw WavError("cannot read " + path.string());
                      return std::span<const std::uint8_t>(block);
                    }};
  try {
    return decode(image);
  } catch (const WavError& e) {
    throw WavError(path.string() + ": " + e.what());
  }
}

}  // namespace

WavAudio ParseWav(std::span<const std::uint8_t> bytes) {
  return Decode(InMemory(bytes));
}

WavAudio ParseWavMono(std::span<const std::uint8_t> bytes) {
  return DecodeMono(InMemory(bytes));
}

WavAudio ReadWav(const std::filesystem::path& path) {
  return ReadWith(path, Decode);
}

WavAudio ReadWavMono(const std::filesystem::path& path) {
  return ReadWith(path, DecodeMono);
}

}  // namespace vn::platform
