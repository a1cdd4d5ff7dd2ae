#include "speech/MediaManager.h"

#include <algorithm>
#include <utility>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Microphone.h"
#include "platform/engine/Engine.h"

namespace vn {

MediaManager::MediaManager(platform::Engine& engine, std::function<const Config*()> currentConfig)
    : engine_(engine), currentConfig_(std::move(currentConfig)) {}

std::shared_ptr<platform::Microphone> MediaManager::microphone() const {
  return engine_.services().Get<platform::Microphone>();
}

int MediaManager::SampleRate() const {
  const Config* config = currentConfig_ ? currentConfig_() : nullptr;
  return config ? config->sampleRate : 16000;
}

void MediaManager::Init() {
  const auto mic = microphone();
  initialisedFor_ = mic;
  const std::vector<std::string> devices = mic ? mic->devices() : std::vector<std::string>{};
  if (devices.empty()) {
    engine_.log().Write("Microphone devices not found!");
    IsCanWork = false;
    return;
  }
  _microphoneDevice = devices.front();
  IsCanWork = true;
}

void MediaManager::StartRecord() {
  // A microphone service installed after the client (a scripted run's "mic") is looked at anew.
  if (!IsRecording && microphone() != initialisedFor_.lock()) Init();
  if (IsRecording || !IsCanWork) return;
  const auto mic = microphone();
  if (!mic) return;
  _currentRecordingVoice.clear();
  _microphoneWorkingAudioClip.reset();
  _latestVoiceAudioClip.reset();
  _microphoneWorkingAudioClip = mic->Start(_microphoneDevice, true, 1, SampleRate());
  if (!_microphoneWorkingAudioClip) {
    engine_.log().Warn("Microphone " + _microphoneDevice + " didn't start!");
    return;
  }
  _currentAudioSamples.assign(_microphoneWorkingAudioClip->data().size(), 0.0f);
  // A new capture writes from its own start; positions left from an earlier recording would
  // read as a wrap and put stale buffer contents in front of this one.
  _currentSamplePosition = _previousSamplePosition = mic->GetPosition(_microphoneDevice);
  IsRecording = true;
  StartedRecordEvent.Raise();
}

void MediaManager::Capture() {
  const auto mic = microphone();
  if (!mic || !_microphoneWorkingAudioClip) return;
  const int position = mic->GetPosition(_microphoneDevice);
  if (position < 0 || position >= _microphoneWorkingAudioClip->samples()) return;
  _currentSamplePosition = position;
  _microphoneWorkingAudioClip->GetData(_currentAudioSamples, 0);
  if (!IsEnabledVoiceDetection) {
    // Held as the 16-bit values the request sends, converted once as they arrive.
    auto keep = [this](size_t from, size_t to) {
      Reserve(to - from);
      for (size_t i = from; i < to; ++i)
        _currentRecordingVoice.push_back(platform::Pcm16FromFloat(_currentAudioSamples[i]));
    };
    const size_t channels = static_cast<size_t>(_microphoneWorkingAudioClip->channels());
    size_t from = static_cast<size_t>(_previousSamplePosition) * channels;
    const size_t to = static_cast<size_t>(_currentSamplePosition) * channels;
    if (from > to) {  // the clip wrapped: its tail comes first
      keep(from, _currentAudioSamples.size());
      from = 0;
    }
    keep(from, to);
  }
  _previousSamplePosition = _currentSamplePosition;
}

void MediaManager::Reserve(size_t more) {
  std::vector<std::int16_t>& take = _currentRecordingVoice;
  if (take.size() + more <= take.capacity()) return;
  // A quarter more each time, and at least half a minute: a long take is copied a few times
  // while it grows and ends holding at most a quarter more room than samples, where doubling
  // would leave up to as much room again.
  const size_t halfMinute = static_cast<size_t>(SampleRate()) * 30;
  take.reserve(take.size() + std::max({more, halfMinute, take.size() / 4}));
}

void MediaManager::Update() {
  if (IsRecording) Capture();
}

void MediaManager::StopRecord() {
  if (!IsRecording || !IsCanWork) return;
  IsRecording = false;
  // What the microphone delivered since the last frame belongs to this recording too.
  Capture();
  if (const auto mic = microphone()) mic->End(_microphoneDevice);
  if (!IsEnabledVoiceDetection) {
    const int channels = _microphoneWorkingAudioClip ? _microphoneWorkingAudioClip->channels() : 1;
    // The samples move into the clip as they are: no copy of the take at its end.
    std::vector<std::int16_t> take = std::exchange(_currentRecordingVoice, {});
    take.resize(take.size() - take.size() % static_cast<size_t>(channels));
    _latestVoiceAudioClip =
        platform::AudioClip::CreatePcm16("RecordedVoice", std::move(take), channels, SampleRate());
  }
  _currentRecordingVoice = {};
  _currentAudioSamples.clear();
  _currentAudioSamples.shrink_to_fit();
  FinishedRecordEvent.Raise(_latestVoiceAudioClip);
}

void MediaManager::Dispose() {
  if (IsRecording)
    if (const auto mic = microphone()) mic->End(_microphoneDevice);
  IsRecording = false;
  _microphoneWorkingAudioClip.reset();
  _latestVoiceAudioClip.reset();
  StartedRecordEvent.Clear();
  FinishedRecordEvent.Clear();
}

}  // namespace vn
