#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "speech/FailedReply.h"
#include "speech/RecognitionResponse.h"

namespace vn::platform {
enum class TextDirection;
class AudioClip;
class Button;
class Dropdown;
class GameObject;
class Image;
class InputField;
}  // namespace vn::platform

namespace vn {

class lng;
class VoxClient;
class runtime;

// The recording window of the notes screen: start, speak, stop, and the transcript the speech
// client brings back is appended to the note-text field; save hands the text to `UI`. It also
// owns the error window and the settings window's language dropdown.
//
// A take whose request failed is kept: the error window then offers "Send again", which sends
// the same recording once more instead of asking the user to say it all again.
//
// The hands-free switch runs the scene's voice-activity detector `runtime` while the recording
// window is open: each phrase it cuts goes through the client like a take, and its transcript
// is appended by the same reply handlers. Off until the user switches it on; closing the window
// switches it off, so the microphone is not left listening behind the notes list.
class voice : public platform::Behaviour {
 public:
  void Start() override;
  void Update() override;
  // Follows what input and the other steps change: no frame of its own.
  float NextDue() const override { return platform::kNeverDue; }
  void OnDestroy() override;

  void MicrophoneDetect();
  void ShowRecordWnd();
  void StartRecordButtonOnClickHandler();
  void StopRecordButtonOnClickHandler();
  void CreateNote();
  void CloseWnd();
  void LoadDropDown();
  void LanguageDropdownOnValueChanged(int value);
  // Closes only the error window, so the dictated text stays for another take.
  void CloseErrorWnd();
  // Sends the kept recording of the last failed request again.
  void SendAgainButtonOnClickHandler();
  // Switches hands-free dictation on or off.
  void HandsFreeButtonOnClickHandler();
  bool IsHandsFree() const;

  void RecognitionSuccessEventHandler(const RecognitionResponse* response, long requestIndex);
  void LongRecognitionSuccessEventHandler(const OperationResponse* operation, long index);
  void SpeechRecognizedFailedEventHandler(const std::string& obj, long requestIndex);

  // True while a failed take is kept for "Send again".
  bool HasKeptTake() const { return keptTake_ != nullptr; }
  // True while a take records (between start and stop), not while hands-free listens.
  bool IsRecordingTake() const;

  // The notes screen: the behaviour that takes dictated notes (NoteSink).
  platform::Handle<platform::Behaviour> ui;
  platform::Handle<lng> L;
  platform::Handle<platform::GameObject> wndLoading;
  platform::Handle<platform::GameObject> wndSucc;
  platform::Handle<platform::GameObject> wndError;
  platform::Handle<platform::GameObject> note_text;
  platform::Handle<platform::GameObject> note_ttl;
  platform::Handle<platform::GameObject> loading;
  platform::Handle<VoxClient> _speechRecognition;
  platform::Handle<platform::Button> _startRecordButton;
  platform::Handle<platform::Button> _stopRecordButton;
  platform::Handle<platform::Button> _saveNote;
  platform::Handle<platform::Image> _speechRecognitionState;
  platform::Handle<platform::InputField> _speechRecognitionResult;
  platform::Handle<platform::Dropdown> _languageDropdown;
  // The hands-free switch: a button with a "Track" image, a "Knob" and a label "handsfree_txt".
  platform::Handle<platform::GameObject> handsFree;

 private:
  // The string (group, item) in the current interface language.
  std::string Str(int group, int item) const;
  void Play(const char* name) const;
  void SetState(const char* sprite);
  void ShowSendAgain(bool shown);
  // Appends to the error window's message.
  void AppendError(const std::string& text);
  void SetErrorTexts(const std::string& message, const std::string& title);
  void NoWords();
  // The microphone the platform lists now, so one given later (a script's `mic`) counts.
  bool HasMicrophone() const;
  void ShowNoMicrophone();
  void SeparateNextTranscript();
  platform::TextDirection InterfaceDirection() const;
  void Subscribe();
  void Unsubscribe();
  void KeepTake(const std::shared_ptr<platform::AudioClip>& clip);
  void SetHandsFree(bool on);
  void ShowHandsFree(bool on);
  // A phrase of the detector went to the client: separates it from the text before it and
  // shows it waiting for its reply.
  void PhraseSent();

  std::vector<std::function<void()>> unsubscribe_;
  // A copy of the last recording sent, made before the request could change its samples;
  // dropped once the service has answered.
  std::shared_ptr<platform::AudioClip> keptTake_;
  platform::Handle<runtime> detector_;
  // The status and transport error of the failure whose message comes next.
  std::optional<FailedReply> lastFailure_;
  long lastFailureIndex_ = 0;
  // Requests of hands-free phrases not yet answered; a phrase without words is dropped.
  std::set<long> phraseRequests_;
  int droppedPhrases_ = 0;
};

}  // namespace vn
