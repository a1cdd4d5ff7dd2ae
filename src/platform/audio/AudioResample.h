#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace vn::platform {

// Averages the channels of interleaved samples into one.
std::vector<float> DownmixToMono(std::span<const float> interleaved, int channels);

// The length of `samples` at `fromRate` once at `toRate`: samples × toRate / fromRate rounded to
// the nearest whole sample (halves up), so the recording lasts as long as before.
size_t ResampledLength(size_t samples, int fromRate, int toRate);

// Mono samples at `fromRate` turned into `toRate` through a band-limiting filter (libsoxr at
// high quality), so nothing above the new rate's Nyquist folds into the result; exactly
// ResampledLength long.
std::vector<float> Resample(std::span<const float> mono, int fromRate, int toRate);

// The same, a piece at a time as the samples are needed, so no copy of a long recording at the
// new rate is held beside it. `mono` must outlive the stream.
class ResampleStream {
 public:
  ResampleStream(std::span<const float> mono, int fromRate, int toRate);
  ~ResampleStream();
  ResampleStream(const ResampleStream&) = delete;
  ResampleStream& operator=(const ResampleStream&) = delete;

  size_t length() const { return length_; }
  // Fills `out` with the next samples, silence once `length()` of them have been given.
  void Read(std::span<float> out);

 private:
  struct Soxr;
  std::span<const float> input_;
  size_t length_;
  size_t fed_ = 0;
  size_t given_ = 0;
  bool drained_ = false;
  std::unique_ptr<Soxr> soxr_;  // none when the rates are equal
};

}  // namespace vn::platform
