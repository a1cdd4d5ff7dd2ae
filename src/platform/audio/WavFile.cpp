#include "platform/audio/WavFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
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

}  // namespace

namespace {

// The format (samples left empty) and the data chunk of a WAV image.
std::pair<WavAudio, std::span<const std::uint8_t>> FormatAndData(
    std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12 || !Tag(bytes, 0, "RIFF") || !Tag(bytes, 8, "WAVE"))
    throw WavError("not a RIFF/WAVE file");

  std::optional<WavAudio> format;
  std::span<const std::uint8_t> data;
  bool haveData = false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const size_t size = U32(bytes, at + 4);
    const size_t body = at + 8;
    const size_t available = std::min(size, bytes.size() - body);
    if (Tag(bytes, at, "fmt ")) {
      if (available < 16) throw WavError("format chunk too short");
      std::uint16_t tag = U16(bytes, body);
      if (tag == kFormatExtensible && available >= 26) tag = U16(bytes, body + 24);
      const int channels = U16(bytes, body + 2);
      const std::uint32_t rate = U32(bytes, body + 4);
      const int bits = U16(bytes, body + 14);
      if (tag != kFormatPcm || bits != 16) throw WavError("only 16-bit PCM is supported");
      if (channels < 1 || rate < 1 || rate > 1'000'000) throw WavError("bad channel count or rate");
      format = WavAudio{channels, static_cast<int>(rate), {}};
    } else if (Tag(bytes, at, "data") && !haveData) {
      data = bytes.subspan(body, available);
      haveData = true;
    }
    if (size > bytes.size() - body) break;
    at = body + size + (size & 1);  // chunks are padded to an even length
  }
  if (!format) throw WavError("no format chunk");
  if (!haveData) throw WavError("no data chunk");
  return {std::move(*format), data};
}

float Sample(std::span<const std::uint8_t> data, size_t i) {
  return static_cast<float>(static_cast<std::int16_t>(U16(data, i * 2))) / 32768.0f;
}

// The whole file in one buffer of its size.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw WavError("cannot open " + path.string());
  const std::streamoff size = in.tellg();
  std::vector<std::uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad() || in.gcount() != static_cast<std::streamsize>(bytes.size()))
    throw WavError("cannot read " + path.string());
  return bytes;
}

}  // namespace

WavAudio ParseWav(std::span<const std::uint8_t> bytes) {
  auto [format, data] = FormatAndData(bytes);
  const size_t frameBytes = static_cast<size_t>(format.channels) * 2;
  const size_t values = data.size() / frameBytes * static_cast<size_t>(format.channels);
  format.samples.resize(values);
  for (size_t i = 0; i < values; ++i) format.samples[i] = Sample(data, i);
  return std::move(format);
}

WavAudio ParseWavMono(std::span<const std::uint8_t> bytes) {
  auto [format, data] = FormatAndData(bytes);
  const auto channels = static_cast<size_t>(format.channels);
  const size_t frames = data.size() / (channels * 2);
  format.samples.resize(frames);
  for (size_t f = 0; f < frames; ++f) {
    // Summed and divided as DownmixToMono does, so both give the same values.
    float sum = 0.0f;
    for (size_t c = 0; c < channels; ++c) sum += Sample(data, f * channels + c);
    format.samples[f] = channels == 1 ? sum : sum / static_cast<float>(format.channels);
  }
  format.channels = 1;
  return std::move(format);
}

namespace {

template <class Parse>
WavAudio ReadWith(const std::filesystem::path& path, Parse parse) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  try {
    return parse(bytes);
  } catch (const WavError& e) {
    throw WavError(path.string() + ": " + e.what());
  }
}

}  // namespace

WavAudio ReadWav(const std::filesystem::path& path) {
  return ReadWith(path, ParseWav);
}

WavAudio ReadWavMono(const std::filesystem::path& path) {
  return ReadWith(path, ParseWavMono);
}

}  // namespace vn::platform
