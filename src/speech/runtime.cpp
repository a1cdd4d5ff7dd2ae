#include "speech/runtime.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Microphone.h"
#include "platform/engine/Engine.h"
#include "speech/SpeechSettings.h"
#include "speech/VoxClient.h"
#include "speech/WebRtcVoiceDetector.h"

namespace vn {

namespace {

constexpr int kPauseSearch = 20000;  // samples at the end of a phrase searched for a pause
constexpr int kPauseLength = 500;    // a pause is longer than this many quiet samples
// The voice detector's path: the sound just before its first voiced frame belongs to the phrase
// (a word's first sound is often too weak to be called voice), and a phrase has a limit still.
constexpr float kPreRollSeconds = 0.2f;
constexpr float kLongestPhrase = 15.0f;

}  // namespace

std::shared_ptr<platform::Microphone> runtime::Mic() const {
  return engine().services().Get<platform::Microphone>();
}

void runtime::Start() {
  sp = VoxClient::_Instance(engine());
}

void runtime::OnDestroy() {
  if (_isStarted) StopRuntimeDetection();
}

void runtime::MicrophoneAuthorization() {
  const auto mic = Mic();
  if (!mic) {
    isCanWork_ = false;
    return;
  }
  mic->RequestUserPermission();
  awaitingPermission_ = true;
}

void runtime::CheckMicrophones() {
  const auto mic = Mic();
  const auto devices = mic ? mic->devices() : std::vector<std::string>{};
  isCanWork_ = !devices.empty();
  if (isCanWork_) _microphoneDevice = devices.front();
}

void runtime::StartRuntimeDetection() {
  _createdClip.reset();
  const auto mic = Mic();
  // Restarting ends this component's own capture first; the recorder may share the device.
  if (mic && _micRecordClip) mic->End(_microphoneDevice);
  // The client's rate, which its recorder captures at and its requests name: the one capture
  // is open in one format, and a clip at another rate would be sent as if at that one.
  if (const Config* config = sp && sp->_speechRecognitionManager
                                 ? sp->_speechRecognitionManager->CurrentConfig()
                                 : nullptr)
    _sampleRate = config->sampleRate;
  _micRecordClip = mic ? mic->Start(_microphoneDevice, true, 1, _sampleRate) : nullptr;
  if (!_micRecordClip) {
    // No microphone, or it cannot capture: detection stays off rather than reading nothing.
    engine().log().Warn("runtime: the microphone could not start");
    _isStarted = false;
    return;
  }
  _checkingSamples.assign(static_cast<size_t>(_micRecordClip->samples()) *
                              static_cast<size_t>(_micRecordClip->channels()),
                          0.0f);
  // A new capture writes from 0; one shared with the recorder is already further on, and what
  // it holds from before this start is not listened to.
  _positionOfSamplesToPlay = _positionOfLastSample = mic->GetPosition(_microphoneDevice);
  _isRecord = false;
  _isPlaying = false;
  _isReadyToRecord = false;
  _endTimeToTalking = 0;
  _isStarted = true;
  _timeToStartRecording = engine().time().time + _initialTimeToListen;

  voiceDetector_.reset();
  const auto settings = engine().services().Get<SpeechSettings>();
  if (settings && settings->detector == VoiceDetector::WebRtc) {
    if (WebRtcVoiceDetector::TakesRate(_sampleRate) && _micRecordClip->channels() == 1)
      voiceDetector_ = std::make_shared<WebRtcVoiceDetector>(_sampleRate);
    else
      engine().log().Warn("runtime: the WebRTC voice detector does not take " +
                          std::to_string(_sampleRate) + " Hz; listening by loudness instead");
  }
  voicePosition_ = _positionOfLastSample;
}

void runtime::StopRuntimeDetection() {
  _checkingSamples = {};
  _workingData = {};
  _isStarted = false;
  _isRecord = false;
  // Only a capture this component started is ended: the recorder may be using the device.
  if (const auto mic = Mic(); mic && _micRecordClip) mic->End(_microphoneDevice);
  _micRecordClip.reset();
}

float runtime::NextDue() const {
  return _isStarted || awaitingPermission_ ? platform::kDueNow : platform::kNeverDue;
}

void runtime::Update() {
  if (awaitingPermission_) {
    const auto mic = Mic();
    if (!mic || mic->HasUserAuthorizedPermission()) {
      awaitingPermission_ = false;
      CheckMicrophones();
    }
  }
  if (!_isStarted) return;
  const auto mic = Mic();
  if (!mic || !_micRecordClip) return;
  _positionOfLastSample = mic->GetPosition(_microphoneDevice);
  _micRecordClip->GetData(_checkingSamples, 0);
  if (voiceDetector_)
    ListenForVoice();
  else
    Listen();
  if (_isRecord) RingCopy();
  const float now = engine().time().time;
  if (_isPlaying) {
    _timeToStartRecording = now;
    _isPlaying = false;
  }
  if (now > _timeToStartRecording) _isReadyToRecord = true;
}

int runtime::SpeechStart(int from, int to) const {
  int count = 0;
  for (int j = from; j < to; ++j) {
    if (std::fabs(_checkingSamples[static_cast<size_t>(j)]) >= _noiseLevel) {
      if (++count > 5) return j;
    } else {
      count = 0;
    }
  }
  return -1;
}

int runtime::SearchRing() const {
  const int p = _positionOfSamplesToPlay, l = _positionOfLastSample;
  if (p <= l) return SpeechStart(p, l);
  const int a = SpeechStart(p, static_cast<int>(_checkingSamples.size()));
  return a >= 0 ? a : SpeechStart(0, l);
}

void runtime::RingCopy() {
  const auto at = [this](int i) { return _checkingSamples.begin() + i; };
  if (_positionOfLastSample < _positionOfSamplesToPlay) {
    _workingData.insert(_workingData.end(), at(_positionOfSamplesToPlay), _checkingSamples.end());
    _positionOfSamplesToPlay = 0;
  }
  if (_positionOfLastSample > _positionOfSamplesToPlay)
    _workingData.insert(_workingData.end(), at(_positionOfSamplesToPlay),
                        at(_positionOfLastSample));
  _positionOfSamplesToPlay = _positionOfLastSample;
}

void runtime::Listen() {
  if (!_isReadyToRecord) return;
  const int a = SearchRing();
  const float now = engine().time().time;
  if (_isRecord) {
    if (now >= _endTimeToTalking && _endTimeToTalking != 0) PhraseEnd();
    return;
  }
  if (a < 0) return;
  _endTimeToTalking = now + static_cast<float>(_recordLength);
  _workingData = contin_rec ? work : std::vector<float>{};
  contin_rec = false;
  _positionOfSamplesToPlay = a;
  _isRecord = true;
  if (sp) sp->StartedRecordEventHandler();
}

void runtime::PhraseEnd() {
  work = {};
  const int n = static_cast<int>(_workingData.size());
  int k = n, run = 0, split = 0;
  bool found = false, quiet = false;
  for (;;) {
    --k;
    if (found || k <= n - kPauseSearch || k < 0) {
      // A phrase shorter than the search (the microphone delivered too little) is searched to
      // its first sample; with no pause in it, nothing is cut off.
      split = k >= 0 ? k : (found ? 0 : n - 1);
      break;
    }
    const float x = _workingData[static_cast<size_t>(k)];
    // The sample itself, not its magnitude: every sample below the level is quiet.
    if (x < _noiseLevel) {
      ++run;
      quiet = true;
      continue;
    }
    if (quiet && run > kPauseLength) {
      found = true;
      contin_rec = true;
    }
    run = 0;
    quiet = false;
  }
  if (n > 0 && split < n - 1) {
    const auto from = _workingData.begin() + split, to = _workingData.begin() + (n - 1);
    work.assign(from, to);
    _workingData.erase(from, to);
  }
  HandOver();
}

void runtime::HandOver() {
  _endTimeToTalking = 0;
  _isReadyToRecord = false;
  _isRecord = false;
  _isPlaying = true;
  RingCopy();
  _createdClip.reset();
  _createdClip =
      platform::AudioClip::Create("Speech", static_cast<int>(_workingData.size()), 1, _sampleRate);
  _createdClip->SetData(_workingData, 0);
  if (sp) sp->FinishedRecordEventHandler(_createdClip);
}

void runtime::ListenForVoice() {
  // The detector hears every sample once, in whole frames, also while arming and settling, so
  // it knows the room's noise before the first word.
  const int n = static_cast<int>(_checkingSamples.size());
  const int frame = voiceDetector_->frameSamples();
  const int frames = ((_positionOfLastSample - voicePosition_ + n) % n) / frame;
  std::vector<float> heard;
  heard.reserve(static_cast<size_t>(frames * frame));
  for (int i = 0; i < frames * frame; ++i)
    heard.push_back(_checkingSamples[static_cast<size_t>((voicePosition_ + i) % n)]);
  const int first = voicePosition_;
  voicePosition_ = (voicePosition_ + frames * frame) % n;
  const std::vector<bool> speech = voiceDetector_->Push(heard);

  const float now = engine().time().time;
  for (size_t f = 0; f < speech.size(); ++f) {
    if (_isRecord) {
      if (!speech[f] || now >= _endTimeToTalking) {
        HandOver();
        return;
      }
      continue;
    }
    if (!_isReadyToRecord || !speech[f]) continue;
    const int preRoll = static_cast<int>(kPreRollSeconds * static_cast<float>(_sampleRate));
    const int start = first + static_cast<int>(f) * frame;
    _positionOfSamplesToPlay = ((start - std::min(preRoll, n - frame)) % n + n) % n;
    _endTimeToTalking = now + kLongestPhrase;
    _workingData = {};
    contin_rec = false;
    _isRecord = true;
    if (sp) sp->StartedRecordEventHandler();
  }
}

}  // namespace vn
