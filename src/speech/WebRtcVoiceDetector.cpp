/*
 * Cuts a stream of mono samples into 10 ms frames and turns the WebRTC verdict on each into a
 * speech decision that outlasts the voice by a hang-over. Push carries unfinished samples and the
 * count of frames since voice from call to call, so audio must arrive in order, without gaps or
 * repeats.
 */
#include "speech/WebRtcVoiceDetector.h"

#include <stdexcept>
#include <string>

#include <webrtc/modules/audio_processing/include/audio_processing.h>

namespace vn {

struct WebRtcVoiceDetector::Engine {
  std::unique_ptr<webrtc::AudioProcessing> apm;
};

bool WebRtcVoiceDetector::TakesRate(int rate) {
  return rate == 8000 || rate == 16000 || rate == 32000 || rate == 48000;
}

// At 16000 Hz a frame is 16000 / 1000 * 10 = 160 samples. The count starts just past the
// hang-over, so silence before the first voice is not speech.
WebRtcVoiceDetector::WebRtcVoiceDetector(int sampleRate, int hangOverFrames)
    : engine_(std::make_unique<Engine>()),
      sampleRate_(sampleRate),
      frameSamples_(sampleRate / 1000 * kFrameMs),
      hangOverFrames_(hangOverFrames),
      sinceVoice_(hangOverFrames + 1) {
  if (!TakesRate(sampleRate))
    throw std::invalid_argument("the WebRTC voice detector takes 8, 16, 32 or 48 kHz, not " +
                                std::to_string(sampleRate) + " Hz");
  engine_->apm.reset(webrtc::AudioProcessing::Create());
  if (!engine_->apm) throw std::runtime_error("cannot set up the WebRTC voice detector");
  webrtc::VoiceDetection* vad = engine_->apm->voice_detection();
  // The least likely to call noise voice: steady room noise is what it is here for.
  if (vad->Enable(true) != 0 || vad->set_frame_size_ms(kFrameMs) != 0 ||
      vad->set_likelihood(webrtc::VoiceDetection::kVeryLowLikelihood) != 0)
    throw std::runtime_error("cannot set up the WebRTC voice detector");
}

WebRtcVoiceDetector::~WebRtcVoiceDetector() = default;

std::vector<bool> WebRtcVoiceDetector::Push(std::span<const float> samples) {
  std::vector<bool> decisions;
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  const webrtc::StreamConfig stream(sampleRate_, 1, false);
  std::vector<float> frame(static_cast<size_t>(frameSamples_));
  size_t at = 0;
  for (; at + frame.size() <= pending_.size(); at += frame.size()) {
    std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(at), frame.size(), frame.begin());
    float* channel = frame.data();
    bool voice = false;
    // A frame the processor fails on counts as unvoiced.
    if (engine_->apm->ProcessStream(&channel, stream, stream, &channel) == 0)
      voice = engine_->apm->voice_detection()->stream_has_voice();
    // With a hang-over of 30, the 30 frames after a voiced one still count as speech and the 31st
    // does not.
    sinceVoice_ = voice ? 0 : sinceVoice_ + 1;
    decisions.push_back(sinceVoice_ <= hangOverFrames_);
  }
  // At 16 kHz, 400 pending samples give two decisions and leave 80 for the next call.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
  return decisions;
}

}  // namespace vn
