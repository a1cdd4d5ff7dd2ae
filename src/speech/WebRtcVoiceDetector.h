#pragma once

#include <memory>
#include <span>
#include <vector>

namespace vn {

// Speech or not, 10 ms at a time, by the WebRTC voice-activity detector, which tells voice
// from steady noise where a loudness threshold cannot. A frame counts as speech while the
// detector hears voice and for a short hang-over after, so the pauses between words do not
// end a phrase.
class WebRtcVoiceDetector {
 public:
  static constexpr int kFrameMs = 10;
  static constexpr int kHangOverFrames = 30;  // 0.3 s

  // Throws std::invalid_argument for a rate the detector does not take (8, 16, 32, 48 kHz)
  // and std::runtime_error when it cannot be set up.
  explicit WebRtcVoiceDetector(int sampleRate, int hangOverFrames = kHangOverFrames);
  ~WebRtcVoiceDetector();
  WebRtcVoiceDetector(const WebRtcVoiceDetector&) = delete;
  WebRtcVoiceDetector& operator=(const WebRtcVoiceDetector&) = delete;

  static bool TakesRate(int sampleRate);

  // Feeds mono samples in -1 to 1; returns one decision per frame completed, in order. Samples
  // short of a whole frame wait for the next call.
  std::vector<bool> Push(std::span<const float> samples);

  int frameSamples() const { return frameSamples_; }

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
  int sampleRate_;
  int frameSamples_;
  int hangOverFrames_;
  int sinceVoice_;
  std::vector<float> pending_;
};

}  // namespace vn
