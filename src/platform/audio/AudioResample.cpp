/*
 * Changes the sample rate of mono audio and mixes channels down to one. ResampleStream feeds its
 * input to libsoxr in pieces as Read asks for output, and Resample is one Read over the full
 * length. Three counters tie the calls together: fed_ for input consumed, given_ for output handed
 * out, and length_ as the limit for real samples. At equal rates there is no resampler and Read
 * copies the input.
 */
#include "platform/audio/AudioResample.h"

#include <soxr.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vn::platform {

struct ResampleStream::Soxr {
  soxr_t handle = nullptr;
  ~Soxr() { soxr_delete(handle); }
};

namespace {
constexpr size_t kFeed = 8192;  // input samples handed to the resampler per call
}

std::vector<float> DownmixToMono(std::span<const float> interleaved, int channels) {
  if (channels < 1) throw std::invalid_argument("channel count below 1");
  if (channels == 1) return {interleaved.begin(), interleaved.end()};
  const size_t n = static_cast<size_t>(channels);
  // The division drops an incomplete last frame.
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
  // Whole numbers, so no rate pair rounds a length differently from another run.
  const auto from = static_cast<unsigned long long>(fromRate);
  const auto to = static_cast<unsigned long long>(toRate);
  // Adding half the divisor before dividing rounds to nearest. From 48000 to 16000, 5 samples give
  // (160000 + 48000) / 96000 = 2, and 4 give 176000 / 96000 = 1.
  return static_cast<size_t>((2 * samples * to + from) / (2 * from));
}

ResampleStream::ResampleStream(std::span<const float> mono, int fromRate, int toRate)
    : input_(mono), length_(ResampledLength(mono.size(), fromRate, toRate)) {
  if (fromRate == toRate) return;
  soxr_error_t error = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_ = std::make_unique<Soxr>();
  soxr_->handle = soxr_create(fromRate, toRate, 1, &error, &io, &quality, nullptr);
  if (error) throw std::runtime_error(std::string("cannot resample: ") + error);
}

// Defined here because the unique_ptr can only delete Soxr where its type is complete.
ResampleStream::~ResampleStream() = default;

void ResampleStream::Read(std::span<float> out) {
  size_t filled = 0;
  if (!soxr_) {
    const size_t n = std::min(out.size(), input_.size() - std::min(given_, input_.size()));
    std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(given_), n, out.begin());
    filled = n;
  }
  // One call may produce nothing while the filter fills up, so this repeats until the output is
  // full, the rounded length is reached or the filter is drained.
  while (soxr_ && filled < out.size() && given_ + filled < length_ && !drained_) {
    // The second bound keeps the filter from giving more than length_ samples in total; the loop
    // condition ensures that the subtraction stays above zero.
    const size_t room = std::min(out.size() - filled, length_ - given_ - filled);
    size_t used = 0;
    size_t made = 0;
    soxr_error_t error = nullptr;
    if (fed_ < input_.size()) {
      const size_t n = std::min(kFeed, input_.size() - fed_);
      error = soxr_process(soxr_->handle, input_.data() + fed_, n, &used, out.data() + filled, room,
                           &made);
      // The resampler may take less than it was offered, so only what it used counts as fed.
      fed_ += used;
    } else {
      // No input left: what the filter still holds comes out.
      error = soxr_process(soxr_->handle, nullptr, 0, nullptr, out.data() + filled, room, &made);
      drained_ = made == 0;
    }
    if (error) throw std::runtime_error(std::string("cannot resample: ") + error);
    filled += made;
  }
  // The filter may end a sample or so short of the rounded length: silence makes it up.
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(filled), out.end(), 0.0f);
  // Counts the silence too, so given_ can pass length_.
  given_ += out.size();
}

std::vector<float> Resample(std::span<const float> mono, int fromRate, int toRate) {
  ResampleStream stream(mono, fromRate, toRate);
  std::vector<float> out(stream.length());
  stream.Read(out);
  return out;
}

}  // namespace vn::platform
