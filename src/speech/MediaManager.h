#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "speech/Config.h"
#include "speech/Event.h"
#include "speech/IService.h"

namespace vn::platform {
class AudioClip;
class Engine;
class Microphone;
}  // namespace vn::platform

namespace vn {

// The recorder: captures the engine's microphone into a looping one-second clip and, between
// StartRecord and StopRecord, keeps every new sample; StopRecord turns them into one clip of
// 16-bit samples.
// The device list is read at Init, and again at StartRecord when the engine's microphone
// service has been replaced since.
class MediaManager : public IService {
 public:
  // The clip rate comes from `currentConfig` (16000 Hz without a configuration).
  MediaManager(platform::Engine& engine, std::function<const Config*()> currentConfig);

  void Init() override;
  void Update() override;
  float NextDue() const override { return IsRecording ? platform::kDueNow : platform::kNeverDue; }
  void Dispose() override;

  void StartRecord();
  void StopRecord();

  Event<> StartedRecordEvent;
  Event<const std::shared_ptr<platform::AudioClip>&> FinishedRecordEvent;

  std::shared_ptr<platform::AudioClip> _microphoneWorkingAudioClip;
  std::shared_ptr<platform::AudioClip> _latestVoiceAudioClip;
  std::string _microphoneDevice;
  int _currentSamplePosition = 0;
  int _previousSamplePosition = 0;
  std::vector<float> _currentAudioSamples;
  // The take so far as 16-bit samples.
  std::vector<std::int16_t> _currentRecordingVoice;
  bool IsEnabledVoiceDetection = false;
  bool IsCanWork = false;
  bool IsRecording = false;

 private:
  std::shared_ptr<platform::Microphone> microphone() const;
  int SampleRate() const;
  void Capture();
  // Room for `more` samples of the take.
  void Reserve(size_t more);

  platform::Engine& engine_;
  std::function<const Config*()> currentConfig_;
  std::weak_ptr<platform::Microphone> initialisedFor_;
};

}  // namespace vn
