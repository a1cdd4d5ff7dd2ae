#include "platform/audio/AudioResample.h"

#include <cmath>
#include <stdexcept>

namespace vn::platform {

std::vector<float> DownmixToMono(std::span<const float> interleaved, int channels) {
  if (channels < 1) throw std::invalid_argument("channel count below 1");
  if (channels == 1) return {interleaved.begin(), interleaved.end()};
  const size_t n = static_cast<size_t>(channels);
  std::vector<float> mono(interleaved.size() / n);
  for (size_t i = 0; i < mono.size(); ++i) {
    float sum = 0.0f;
    for (size_t c = 0; c < n; ++c) sum += interleaved[i * n + c];
    mono[i] = sum / static_cast<float>(channels);
  }
  return mono;
}

size_t ResampledLength(size_t samples, int fromRate, int toRate) {
  if (fromRate < 1 || toRate < 1) throw std::invalid_argument("sample rate below 1");
  if (fromRate == toRate) return samples;
  const double step = static_cast<double>(fromRate) / toRate;
  return static_cast<size_t>(std::llround(static_cast<double>(samples) / step));
}

float ResampledSample(std::span<const float> mono, double step, size_t i) {
  const size_t last = mono.size() - 1;
  const double pos = static_cast<double>(i) * step;
  const auto left = static_cast<size_t>(pos);
  if (left >= last) return mono[last];
  const auto frac = static_cast<float>(pos - static_cast<double>(left));
  return mono[left] + (mono[left + 1] - mono[left]) * frac;
}

std::vector<float> ResampleLinear(std::span<const float> mono, int fromRate, int toRate) {
  const size_t length = ResampledLength(mono.size(), fromRate, toRate);
  if (fromRate == toRate || mono.empty()) return {mono.begin(), mono.end()};
  const double step = static_cast<double>(fromRate) / toRate;
  std::vector<float> out(length);
  for (size_t i = 0; i < length; ++i) out[i] = ResampledSample(mono, step, i);
  return out;
}

}  // namespace vn::platform
