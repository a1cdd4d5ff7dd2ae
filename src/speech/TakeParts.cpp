/*
 * Cuts a recording that is too large for one request into consecutive stretches and copies each
 * into a clip of its own. The byte limit first becomes a frame count, that count then bounds the
 * search for quiet places to cut, and each resulting range is copied out. Nothing is kept between
 * calls. Positions are in frames and are multiplied by the channel count only where samples are
 * indexed.
 */
#include "speech/TakeParts.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string>

#include "platform/audio/AudioClip.h"
#include "speech/AudioConvert.h"

namespace vn {

namespace {

// Room left for the fields around the audio growing a little (a phrase hint, punctuation).
constexpr std::size_t kMarginBytes = 64 * 1024;

// The energy of one channel-summed window of `frames` frames starting at `at` in `samples`.
double Energy(std::span<const float> samples, int channels, int at, int frames) {
  double sum = 0.0;
  const auto first = static_cast<std::size_t>(at) * static_cast<std::size_t>(channels);
  const auto count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
  for (std::size_t i = first; i < first + count; ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  return sum;
}

}  // namespace

int MaxPartFrames(std::size_t limitBytes, std::size_t overheadBytes, int channels) {
  // Compared before subtracting, because the unsigned difference would wrap. With no room left the
  // answer is one frame, so a caller still moves forward.
  if (limitBytes <= overheadBytes + kMarginBytes) return 1;
  const std::size_t content = limitBytes - overheadBytes - kMarginBytes;
  // Base64 writes 4 characters for 3 bytes. With a limit of 10,485,760 and an overhead of 1,000,
  // content is 10,419,224 and wavBytes 7,814,418: about 3.9 million mono frames at 2 bytes a
  // sample.
  const std::size_t wavBytes = content / 4 * 3;
  if (wavBytes <= AudioConvert::kWavHeaderBytes) return 1;
  const std::size_t frames = (wavBytes - AudioConvert::kWavHeaderBytes) /
                             (2 * static_cast<std::size_t>(std::max(channels, 1)));
  return static_cast<int>(std::clamp<std::size_t>(frames, 1, std::numeric_limits<int>::max()));
}

std::vector<TakePart> SplitAtPauses(const platform::AudioClip& clip, int maxFrames) {
  const int total = clip.samples();
  maxFrames = std::max(maxFrames, 1);
  if (total <= maxFrames) return {{0, total}};
  // Windows of 20 ms, looked for in the last quarter of each part's room.
  const int window = std::clamp(clip.frequency() / 50, 1, std::max(maxFrames / 8, 1));
  const int search = std::max(maxFrames / 4, window);
  const int channels = clip.channels();
  std::vector<TakePart> parts;
  std::vector<float> region;
  int begin = 0;
  while (total - begin > maxFrames) {
    const int limit = begin + maxFrames;
    // Starting past begin makes every cut advance, even with maxFrames 1, where no window fits and
    // the cut stays at the limit.
    const int lo = std::max(begin + 1, limit - search);
    region.assign(static_cast<std::size_t>(limit - lo) * static_cast<std::size_t>(channels), 0.0f);
    clip.GetData(region, lo);
    // The quietest window; among equals the latest, so parts stay as long as they may.
    int cut = limit;
    double quietest = std::numeric_limits<double>::infinity();
    // Windows overlap by half. With maxFrames 160,000 at 16 kHz, the window is 320 and the step
    // 160, so the first cut falls between 120,160 and 159,840.
    const int step = std::max(window / 2, 1);
    for (int at = 0; at + window <= limit - lo; at += step) {
      const double energy = Energy(region, channels, at, window);
      if (energy <= quietest) {
        quietest = energy;
        cut = lo + at + window / 2;
      }
    }
    parts.push_back({begin, cut});
    begin = cut;
  }
  parts.push_back({begin, total});
  return parts;
}

std::shared_ptr<platform::AudioClip> PartOf(const platform::AudioClip& clip, TakePart part) {
  const std::string name = clip.name() + " " + std::to_string(part.begin);
  const auto channels = static_cast<std::size_t>(clip.channels());
  const auto first = static_cast<std::size_t>(part.begin) * channels;
  const auto last = static_cast<std::size_t>(part.end) * channels;
  // 16-bit samples are copied as they are, without a detour through float.
  if (clip.isPcm16()) {
    const auto& pcm = clip.pcm16();
    return platform::AudioClip::CreatePcm16(
        name,
        std::vector<std::int16_t>(pcm.begin() + static_cast<std::ptrdiff_t>(first),
                                  pcm.begin() + static_cast<std::ptrdiff_t>(last)),
        clip.channels(), clip.frequency());
  }
  auto out =
      platform::AudioClip::Create(name, part.end - part.begin, clip.channels(), clip.frequency());
  const auto& data = clip.data();
  out->SetData(std::span<const float>(data).subspan(first, last - first), 0);
  return out;
}

}  // namespace vn
