/*
 * Builds the WAV image of a clip and its Base64 text. ToWav gathers the pieces of ForEachWavPiece
 * as bytes, while AppendContent encodes the blocks of ForEachWavBlock directly into the caller's
 * string, and ToContent wraps it. Both walkers place the header at the front of the first piece
 * and keep full pieces a multiple of three bytes long, so Base64 padding can come only at the very
 * end. ContentSize must match what the walkers emit to the byte, because AppendContent sizes its
 * buffer by it.
 */
#include "speech/AudioConvert.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/audio/AudioClip.h"
#include "speech/Config.h"

namespace vn {

namespace {

constexpr std::size_t kHeaderBytes = AudioConvert::kWavHeaderBytes;

// Low byte first on any host, as WAV requires.
void Put16(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v & 0xFF);
  out[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The array type admits exactly four letters plus the NUL, which isn't written.
void PutTag(std::uint8_t* out, const char (&tag)[5]) {
  for (size_t i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(tag[i]);
}

size_t SampleCount(const platform::AudioClip& clip) {
  return clip.isPcm16() ? clip.pcm16().size() : clip.data().size();
}

size_t WavBytes(const platform::AudioClip& clip) {
  const size_t dataBytes = SampleCount(clip) * 2;
  // The sizes in the header are 32-bit fields; this check is what makes the narrowing casts in
  // WavHeader lossless.
  if (dataBytes > UINT32_MAX - kHeaderBytes) throw std::length_error("clip too long for WAV");
  return kHeaderBytes + dataBytes;
}

std::array<std::uint8_t, kHeaderBytes> WavHeader(const platform::AudioClip& clip) {
  const size_t total = WavBytes(clip);
  const auto frequency = static_cast<std::uint32_t>(clip.frequency());
  std::array<std::uint8_t, kHeaderBytes> h{};
  PutTag(h.data(), "RIFF");
  // The RIFF size leaves out the tag and the size field itself: 32000 bytes of samples make a
  // total of 32044 and a value of 32036 here.
  Put32(&h[4], static_cast<std::uint32_t>(total - 8));
  PutTag(&h[8], "WAVE");
  PutTag(&h[12], "fmt ");
  Put32(&h[16], 16);
  Put16(&h[20], 1);
  Put16(&h[22], static_cast<std::uint16_t>(clip.channels()));
  Put32(&h[24], frequency);
  Put32(&h[28], frequency * 2);
  Put16(&h[32], 2);
  Put16(&h[34], 16);
  PutTag(&h[36], "data");
  Put32(&h[40], static_cast<std::uint32_t>(total - kHeaderBytes));
  return h;
}

// The 16-bit value sent for sample i: amplified by `gain` (when set) and rounded through 16 bits
// twice, as the amplified samples were once stored back before being sent.
class SentSamples {
 public:
  SentSamples(const platform::AudioClip& clip, std::optional<float> gain)
      : clip_(clip), gain_(gain) {}

  std::int16_t operator[](size_t i) const {
    // Returned without a trip through float, which would turn -32768 into -32767.
    if (clip_.isPcm16() && !gain_) return clip_.pcm16()[i];
    const float sample =
        clip_.isPcm16() ? static_cast<float>(clip_.pcm16()[i]) / 32767.0f : clip_.data()[i];
    if (!gain_) return AudioConvert::ToPcm16(sample);
    const float amplified = sample * *gain_;  // as AudioTools::IncreaseVolume
    // The first conversion already saturates: 0.5 with a gain of 4 becomes 2.0, then 32767, then
    // 1.0, and is sent as 32767.
    return AudioConvert::ToPcm16(static_cast<float>(AudioConvert::ToPcm16(amplified)) / 32767.0f);
  }

 private:
  // Held by reference, so the clip must outlive this object.
  const platform::AudioClip& clip_;
  std::optional<float> gain_;
};

// Calls emit(bytes) with the WAV image in pieces whose sizes are multiples of three (but the
// last), so each Base64 piece can be encoded on its own.
template <class Emit>
void ForEachWavPiece(const platform::AudioClip& clip, std::optional<float> gain, Emit emit) {
  constexpr size_t kPiece = size_t{3} * 4096;
  std::array<std::uint8_t, kPiece> piece;
  const auto header = WavHeader(clip);
  std::copy(header.begin(), header.end(), piece.begin());
  size_t filled = header.size();
  const SentSamples samples(clip, gain);
  const size_t count = SampleCount(clip);
  for (size_t i = 0; i < count; ++i) {
    Put16(&piece[filled], static_cast<std::uint16_t>(samples[i]));
    filled += 2;
    // True when no further sample fits. The first piece holds (12288 - 44) / 2 = 6122 samples
    // beside the header, later ones 6144.
    if (filled + 2 > kPiece) {
      // kPiece is even and a multiple of three, so a full piece ends after a whole sample.
      emit(std::span<const std::uint8_t>(piece.data(), filled));
      filled = 0;
    }
  }
  // The rest, which is empty when the samples ended exactly on a full piece; for a clip without
  // samples it is the header alone.
  emit(std::span<const std::uint8_t>(piece.data(), filled));
}

// Pcm16FromFloat inlined for the loop over a block: the same values, NaN included.
inline std::int16_t ClampedPcm16(float sample) {
  // Only NaN differs from itself. The clamp below must come before the cast, since converting a
  // float outside the 16-bit range is undefined.
  const float scaled = (sample == sample ? sample : 0.0f) * 32767.0f;
  const float clamped = scaled < -32767.0f ? -32767.0f : (scaled > 32767.0f ? 32767.0f : scaled);
  return static_cast<std::int16_t>(clamped);
}

void PutSamples(std::uint8_t* out, const std::int16_t* samples, size_t count) {
  // On a little-endian host the samples already lie in memory as WAV wants them, so one copy does.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, samples, count * 2);
  } else {
    for (size_t i = 0; i < count; ++i) Put16(out + 2 * i, static_cast<std::uint16_t>(samples[i]));
  }
}

// As ForEachWavPiece, with the samples of a clip sent as they are converted a block at a time.
template <class Emit>
void ForEachWavBlock(const platform::AudioClip& clip, std::optional<float> gain, Emit emit) {
  // Amplified samples need the double rounding of SentSamples, so they take the sample-by-sample
  // path.
  if (gain) return ForEachWavPiece(clip, gain, emit);
  constexpr size_t kBlock = size_t{3} * 4096;  // whole Base64 groups and whole samples
  std::array<std::uint8_t, kBlock> block;
  const auto header = WavHeader(clip);
  std::copy(header.begin(), header.end(), block.begin());
  size_t filled = header.size();
  const size_t count = SampleCount(clip);
  std::array<std::int16_t, kBlock / 2> converted;
  for (size_t i = 0; i < count;) {
    // At least 1 on each pass, because a block without room for a sample was emitted and reset at
    // the end of the previous pass; the loop therefore always advances.
    const size_t n = std::min((kBlock - filled) / 2, count - i);
    if (clip.isPcm16()) {
      PutSamples(&block[filled], clip.pcm16().data() + i, n);
    } else {
      const float* from = clip.data().data() + i;
      for (size_t k = 0; k < n; ++k) converted[k] = ClampedPcm16(from[k]);
      PutSamples(&block[filled], converted.data(), n);
    }
    filled += 2 * n;
    i += n;
    if (filled + 2 > kBlock) {
      emit(std::span<const std::uint8_t>(block.data(), filled));
      filled = 0;
    }
  }
  emit(std::span<const std::uint8_t>(block.data(), filled));
}

std::optional<float> GainOf(const Config& config) {
  if (config.audioEncoding != AudioEncoding::LINEAR16)
    throw std::invalid_argument(std::string(ToString(config.audioEncoding)) +
                                " doesn't supported for converting!");
  if (!config.useVolumeMultiplier) return std::nullopt;
  return config.audioVolumeMultiplier;
}

}  // namespace

std::int16_t AudioConvert::ToPcm16(float sample) {
  return platform::Pcm16FromFloat(sample);
}

std::vector<std::uint8_t> AudioConvert::ToWav(const platform::AudioClip& clip) {
  std::vector<std::uint8_t> out;
  out.reserve(WavBytes(clip));
  ForEachWavPiece(clip, std::nullopt, [&out](std::span<const std::uint8_t> piece) {
    out.insert(out.end(), piece.begin(), piece.end());
  });
  return out;
}

std::string AudioConvert::ToBase64(std::span<const std::uint8_t> bytes) {
  // EVP_EncodeBlock takes and returns int. The limit of 536870911 groups of three bytes gives
  // 2147483644 characters, which still fits.
  if (bytes.size() > static_cast<size_t>(INT_MAX / 4 * 3)) throw std::length_error("too long");
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                      static_cast<int>(bytes.size()));
  // Cuts the terminating NUL, for which the string was made one byte longer. Empty input gives an
  // empty string.
  out.resize(static_cast<size_t>(written));
  return out;
}

size_t AudioConvert::ContentSize(const platform::AudioClip& clip) {
  // Each started group of three bytes takes four characters: a clip without samples has 44 bytes,
  // so 15 groups and 60 characters.
  return 4 * ((WavBytes(clip) + 2) / 3);
}

std::string AudioConvert::ToContent(const platform::AudioClip& clip, const Config& config) {
  std::string out;
  AppendContent(clip, config, out);
  return out;
}

void AudioConvert::AppendContent(const platform::AudioClip& clip, const Config& config,
                                 std::string& out) {
  // This and ContentSize may throw, and both run before `out` is resized, so a refused clip leaves
  // the caller's text unchanged.
  const std::optional<float> gain = GainOf(config);
  const size_t start = out.size();
  const size_t size = ContentSize(clip);
  // One byte more for the NUL that EVP_EncodeBlock ends each block with.
  out.resize(start + size + 1);
  auto* text = reinterpret_cast<unsigned char*>(out.data() + start);
  ForEachWavBlock(clip, gain, [&text](std::span<const std::uint8_t> block) {
    // The returned length leaves out the NUL, so the next block overwrites it and the texts join
    // without a gap.
    text += EVP_EncodeBlock(text, block.data(), static_cast<int>(block.size()));
  });
  out.resize(start + size);
}

}  // namespace vn
