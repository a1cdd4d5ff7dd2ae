#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

namespace vn::platform {
class AudioClip;
class Microphone;
}  // namespace vn::platform

namespace vn {

class VoxClient;
class WebRtcVoiceDetector;

// Voice-activity detection: listens to the microphone continuously, and when six samples in a
// row reach the noise level, records a phrase of _recordLength seconds, cuts it at the last
// pause near its end (the rest starts the next phrase), and hands it to the speech client as a
// clip named "Speech". Everything happens in the per-frame step.
class runtime : public platform::Behaviour {
 public:
  void Start() override;
  void Update() override;
  float NextDue() const override;
  void OnDestroy() override;

  void StartRuntimeDetection();
  void StopRuntimeDetection();
  // The last phrase's clip; null before the first.
  std::shared_ptr<platform::AudioClip> GetRecordedAudio() const { return _createdClip; }
  // Asks for the microphone permission and, once it is answered, looks for a capture device.
  void MicrophoneAuthorization();

  bool IsCanWork() const { return isCanWork_; }
  bool IsStarted() const { return _isStarted; }
  // A phrase is being recorded.
  bool IsRecordingPhrase() const { return _isStarted && _isRecord; }
  // Listening with the WebRTC voice detector ([speech] detector = "webrtc") rather than the
  // loudness threshold; decided at each start.
  bool UsesVoiceDetector() const { return voiceDetector_ != nullptr; }

 private:
  std::shared_ptr<platform::Microphone> Mic() const;
  void CheckMicrophones();
  // Position of the sixth loud sample in a row within [from, to) of _checkingSamples, or -1.
  int SpeechStart(int from, int to) const;
  int SearchRing() const;
  void RingCopy();
  void Listen();
  void PhraseEnd();
  void ListenForVoice();
  void HandOver();

  platform::Handle<VoxClient> sp;
  int _recordLength = 5;
  int _sampleRate = 16000;  // the speech client's configured rate once detection starts
  float _initialTimeToListen = 0.5f;
  float _noiseLevel = 0.005f;
  std::string _microphoneDevice;
  std::shared_ptr<platform::AudioClip> _micRecordClip;
  std::vector<float> _checkingSamples;
  int _positionOfSamplesToPlay = 0;
  int _positionOfLastSample = 0;
  float _timeToStartRecording = 0;
  float _endTimeToTalking = 0;
  std::vector<float> _workingData;
  std::vector<float> work;
  bool contin_rec = false;
  std::shared_ptr<platform::AudioClip> _createdClip;
  bool _isStarted = false;
  bool _isReadyToRecord = false;
  bool _isRecord = false;
  bool _isPlaying = false;

  bool isCanWork_ = false;
  bool awaitingPermission_ = false;

  // The voice detector's path: a phrase runs from the first voiced frame (and a little before)
  // to the first frame after the hang-over, or at most kLongestPhrase seconds.
  std::shared_ptr<WebRtcVoiceDetector> voiceDetector_;
  int voicePosition_ = 0;  // ring position of the next sample the detector has not heard
};

}  // namespace vn
