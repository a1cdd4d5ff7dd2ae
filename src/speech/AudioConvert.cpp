#include "speech/AudioConvert.h"

#include <openssl/evp.h>

#include <climits>
#include <cmath>
#include <stdexcept>

#include "platform/audio/AudioClip.h"
#include "speech/AudioTools.h"
#include "speech/Config.h"

namespace vn {

namespace {

void Put16(std::vector<std::uint8_t>& out, size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutTag(std::vector<std::uint8_t>& out, size_t at, const char (&tag)[5]) {
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(tag[i]);
}

}  // namespace

std::int16_t AudioConvert::ToPcm16(float sample) {
  if (std::isnan(sample)) return 0;
  const float scaled = sample * 32767.0f;
  if (scaled >= 32767.0f) return 32767;
  if (scaled <= -32767.0f) return -32767;
  return static_cast<std::int16_t>(scaled);  // truncates toward zero
}

std::vector<std::uint8_t> AudioConvert::ToWav(const platform::AudioClip& clip) {
  const std::vector<float>& samples = clip.data();
  const size_t dataBytes = samples.size() * 2;
  if (dataBytes > UINT32_MAX - kWavHeaderBytes) throw std::length_error("clip too long for WAV");
  std::vector<std::uint8_t> out(kWavHeaderBytes + dataBytes);
  const auto frequency = static_cast<std::uint32_t>(clip.frequency());
  PutTag(out, 0, "RIFF");
  Put32(out, 4, static_cast<std::uint32_t>(out.size() - 8));
  PutTag(out, 8, "WAVE");
  PutTag(out, 12, "fmt ");
  Put32(out, 16, 16);
  Put16(out, 20, 1);
  Put16(out, 22, static_cast<std::uint16_t>(clip.channels()));
  Put32(out, 24, frequency);
  Put32(out, 28, frequency * 2);
  Put16(out, 32, 2);
  Put16(out, 34, 16);
  PutTag(out, 36, "data");
  Put32(out, 40, static_cast<std::uint32_t>(dataBytes));
  size_t at = kWavHeaderBytes;
  for (float sample : samples) {
    Put16(out, at, static_cast<std::uint16_t>(ToPcm16(sample)));
    at += 2;
  }
  return out;
}

std::string AudioConvert::ToBase64(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > static_cast<size_t>(INT_MAX / 4 * 3)) throw std::length_error("too long");
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(written));
  return out;
}

std::string AudioConvert::ToContent(platform::AudioClip& clip, const Config& config) {
  if (config.audioEncoding != AudioEncoding::LINEAR16)
    throw std::invalid_argument(std::string(ToString(config.audioEncoding)) +
                                " doesn't supported for converting!");
  if (config.useVolumeMultiplier) {
    std::vector<float> samples = clip.data();
    AudioTools::IncreaseVolume(samples, config.audioVolumeMultiplier);
    for (float& sample : samples) sample = static_cast<float>(ToPcm16(sample)) / 32767.0f;
    clip.SetData(samples, 0);
  }
  return ToBase64(ToWav(clip));
}

}  // namespace vn
