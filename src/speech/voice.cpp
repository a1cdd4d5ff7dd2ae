#include "speech/voice.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <typeinfo>

#include "core/Global.h"
#include "core/Lang.h"
#include "core/NoteSink.h"
#include "core/SceneObjects.h"
#include "core/lng.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/Microphone.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Button.h"
#include "platform/engine/Dropdown.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Text.h"
#include "services/AdmobUIManagerNEW.h"
#include "services/FAnalytics.h"
#include "speech/LanguageCode.h"
#include "speech/MediaManager.h"
#include "speech/SecretMask.h"
#include "speech/SendAgainLabel.h"
#include "speech/SpeechSettings.h"
#include "speech/VoxClient.h"
#include "speech/runtime.h"

namespace vn {

namespace {

using platform::GameObject;

constexpr const char* kFieldPath = "Scroll View/Viewport/Content/TMPInputFieldTxt";
constexpr const char* kDropdownPath = "Canvas/Msg/wndSettings/Loading/Dropdown_Language";
constexpr const char* kDropdownAction = "LanguageDropdownOnValueChanged";
constexpr const char* kAlternativesLabel = "Detected alternative: ";
constexpr const char* kRestartingNotice = "Please wait: the offline recognizer is restarting.";

void SetInteractable(platform::Button* button, bool interactable) {
  if (button) button->interactable = interactable;
}

// The failure as its kind and message ("std::out_of_range: vector::_M_range_check…").
std::string Describe(const std::exception& e) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
  return std::string(status == 0 && name ? name.get() : typeid(e).name()) + ": " + e.what();
}

// What a reply adds to the note. Each result is the next stretch of the take, so the first
// alternative of each, in order, is what was said, one stretch after another with a space
// between; the other alternatives are the service's guesses, which follow on a line of their
// own after the label, and only when there are any (the label alone would read as part of the
// note). A result without alternatives adds nothing.
std::string HeardText(const std::vector<SpeechRecognitionResult>& results) {
  std::string words, guesses;
  for (const auto& result : results) {
    for (size_t a = 0; a < result.alternatives.size(); ++a) {
      const std::string& transcript = result.alternatives[a].transcript;
      if (a != 0) {
        guesses += transcript + ", ";
        continue;
      }
      const bool joined = words.empty() || transcript.empty() || words.back() == ' ' ||
                          words.back() == '\n' || transcript.front() == ' ';
      words += (joined ? "" : " ") + transcript;
    }
  }
  if (words.empty() && guesses.empty()) return {};
  if (!guesses.empty()) words += std::string("\n") + kAlternativesLabel + guesses;
  return words;
}

// Shows an interstitial when the manager allows one now.
void OfferInterstitial(platform::Engine& engine) {
  if (AdmobUIManagerNEW* ads = AdmobUIManagerNEW::instance(engine); ads && ads->isAdsShow())
    ads->ShowAds();
}

}  // namespace

// ---- start-up, frame and teardown ----

void voice::Start() {
  ui = dynamic_cast<platform::Behaviour*>(engine().FindObjectOfType<NoteSink>());
  L = engine().FindObjectOfType<lng>();

  Show(wndLoading, false);
  Show(wndSucc, false);
  Show(wndError, false);

  MicrophoneDetect();

  _speechRecognition = VoxClient::_Instance(engine());
  Subscribe();
  detector_ = engine().FindObjectOfType<runtime>();
  ShowHandsFree(false);

  SetState("green_line");
  Show(loading, false);
  SetInteractable(_startRecordButton, true);
  SetInteractable(_stopRecordButton, false);

  if (const int chosen = Global(engine()).LANGUAGE_TRUE(); chosen != 0 && _speechRecognition)
    if (auto code = RecognitionLanguage(chosen)) _speechRecognition->SetLanguage(*code);
  OfferInterstitial(engine());
}

void voice::Update() {
  if (!Shown(wndSucc) && Shown(loading)) Show(loading, false);
  // Every way of closing the window (its close control, saving, Back) ends up here.
  if (IsHandsFree() && !Shown(wndSucc)) SetHandsFree(false);
}

void voice::OnDestroy() {
  Unsubscribe();
}

void voice::Subscribe() {
  Unsubscribe();
  if (!_speechRecognition) {
    engine().log().Write("voice: no speech client in the scene");
    return;
  }
  auto subscribe = [this](auto& event, auto handler) {
    const int id = event.Subscribe(*this, std::move(handler));
    unsubscribe_.push_back([&event, id] { event.Unsubscribe(id); });
  };
  VoxClient& client = *_speechRecognition;
  subscribe(client.RecognitionSuccessEvent, [this](const RecognitionResponse& r, long i) {
    RecognitionSuccessEventHandler(&r, i);
  });
  // The status and transport error of a failure come just before its message.
  subscribe(client.RequestFailedEvent, [this](const FailedReply& reply, long i) {
    lastFailure_ = reply;
    lastFailureIndex_ = i;
  });
  subscribe(client.NetworkRequestFailedEvent,
            [this](const std::string& m, long i) { SpeechRecognizedFailedEventHandler(m, i); });
  subscribe(client.RecognizerRestartingEvent, [this](bool restarting) {
    // The take is held and goes again by itself once the recognizer is back: say why it waits.
    if (restarting && Shown(wndSucc)) {
      SetText(wndLoading, "Loading/wndLoadingText", kRestartingNotice);
      Show(wndLoading, true);
    } else if (!restarting) {
      Show(wndLoading, false);
    }
  });
  subscribe(client.LongRecognitionSuccessEvent, [this](const OperationResponse& o, long i) {
    LongRecognitionSuccessEventHandler(&o, i);
  });
  subscribe(client.FinishedRecordEvent, [this](const std::shared_ptr<platform::AudioClip>& clip) {
    KeepTake(clip);
    if (clip && detector_ && clip == detector_->GetRecordedAudio()) PhraseSent();
  });
  subscribe(client.RequestSentEvent, [this](const platform::AudioClip* clip, long index) {
    if (clip && detector_ && clip == detector_->GetRecordedAudio().get())
      phraseRequests_.insert(index);
  });
  subscribe(client.StartedRecordEvent, [this] {
    if (detector_ && detector_->IsRecordingPhrase()) SetState("red_line");
  });
}

void voice::Unsubscribe() {
  // The client may already be gone when the scene is torn down.
  if (_speechRecognition)
    for (const auto& undo : unsubscribe_) undo();
  unsubscribe_.clear();
}

// ---- windows ----

void voice::MicrophoneDetect() {
  if (!HasMicrophone()) ShowNoMicrophone();
}

void voice::ShowNoMicrophone() {
  Show(wndError, true);
  ShowSendAgain(false);
  const int language = Global(engine()).LANGUAGE();
  const Lang& table = FilledLanguageTable();
  SetErrorTexts(table.label(language, "microphone.not-detected"),
                table.label(language, "microphone.title"));
}

void voice::ShowRecordWnd() {
  if (Shown(wndError)) Show(wndError, false);
  Show(wndSucc, true);
  // Stop has something to stop only while a take records.
  SetInteractable(_stopRecordButton, IsRecordingTake());

  if (wndSucc) {
    const float size = static_cast<float>(engine().screen().width) / 15.0f;
    const std::string field = kFieldPath;
    for (const char* part : {"/Text Area/Placeholder", "/Text Area/Text"})
      if (auto* text = TextOf(wndSucc->Find(field + part))) text->fontSize = size;
    SetText(wndSucc, field + "/Text Area/Placeholder", Str(1, 5));
  }
  SetText(engine(), "ttl_wnd_create_note", Str(2, 2));
  SetButtonLabel(engine(), "btn_again_txt", Str(2, 8));
  SetButtonLabel(engine(), "btn_send_txt", Str(2, 3));
  SetButtonLabel(engine(), "btn_create_txt", Str(2, 15));
  SetText(engine(), "Placeholder_ttl", Str(2, 13));
  // The row names the detector when it is not the default one.
  const auto speech = engine().services().Get<SpeechSettings>();
  const bool webRtc = speech && speech->detector == VoiceDetector::WebRtc;
  SetText(engine(), "handsfree_txt", Str(2, 18) + (webRtc ? " (WebRTC)" : ""));
  ShowHandsFree(IsHandsFree());  // laid out in the direction of the interface
  Play("click");
}

void voice::CloseWnd() {
  if (Shown(wndSucc)) {
    if (auto* field = FieldOf(note_text)) field->SetText("");
    if (auto* field = FieldOf(note_ttl)) field->SetText("");
    if (_speechRecognitionResult) _speechRecognitionResult->SetText("");
    Show(wndSucc, false);
  }
  if (Shown(wndError))
    Show(wndError, false);
  else if (Shown(wndLoading))
    Show(wndLoading, false);
  Play("click");
}

void voice::CloseErrorWnd() {
  Show(wndError, false);
  Play("click");
}

// ---- recording ----

void voice::StartRecordButtonOnClickHandler() {
  if (IsRecordingTake()) return;
  if (_speechRecognition) _speechRecognition->StartRecord(false);
  // Without a microphone nothing records, and no reply would ever come back to end a wait.
  if (!IsRecordingTake()) {
    if (HasMicrophone()) engine().log().Warn("voice: the microphone did not start");
    ShowNoMicrophone();
    return;
  }
  FAnalytics::RequestStartMilestone(engine());
  SetInteractable(_startRecordButton, false);
  SetInteractable(_stopRecordButton, true);
  SetInteractable(_saveNote, false);
  SetState("red_line");
  Show(loading, false);
  SeparateNextTranscript();
  if (Shown(wndError)) Show(wndError, false);
  Play("save2");
}

void voice::StopRecordButtonOnClickHandler() {
  // Back and the close controls come here too: with no take recording there is no request to
  // count, report or wait for, and the controls stay as they are.
  if (!IsRecordingTake()) {
    SetInteractable(_stopRecordButton, false);
    return;
  }
  FAnalytics::RequestStopMilestone(engine());
  FAnalytics::RecordRequest(engine());
  SetInteractable(_stopRecordButton, false);
  SetState("yellow_line");
  if (Shown(wndSucc)) Show(loading, true);
  if (_speechRecognition) _speechRecognition->StopRecord();
  Play("click");
  OfferInterstitial(engine());
}

void voice::KeepTake(const std::shared_ptr<platform::AudioClip>& clip) {
  // Shared, not copied: a request never changes the clip it sends.
  if (clip) keptTake_ = clip;
}

void voice::SendAgainButtonOnClickHandler() {
  if (!keptTake_ || !_speechRecognition) return;
  FAnalytics::RecordRequest(engine());
  Show(wndError, false);
  Show(wndSucc, true);
  SetInteractable(_startRecordButton, false);
  SetInteractable(_stopRecordButton, false);
  SetState("yellow_line");
  Show(loading, true);
  const std::shared_ptr<platform::AudioClip> take = keptTake_;
  VoxClient& client = *_speechRecognition;
  const Config* config = client._speechRecognitionManager
                             ? client._speechRecognitionManager->CurrentConfig()
                             : nullptr;
  try {
    client.Recognize(take.get(),
                     client._currentSpeechContexts ? &*client._currentSpeechContexts : nullptr,
                     config ? config->defaultLanguage : LanguageCode::en_GB);
  } catch (const std::exception& e) {
    lastFailure_ = FailedReply{0, {}, e.what()};
    lastFailureIndex_ = -1;
    SpeechRecognizedFailedEventHandler(e.what(), -1);
  }
  Play("click");
}

// ---- hands-free ----

bool voice::IsHandsFree() const {
  return detector_ && detector_->IsStarted();
}

void voice::HandsFreeButtonOnClickHandler() {
  const bool wanted = !IsHandsFree();
  SetHandsFree(wanted);
  if (wanted && !IsHandsFree()) {
    if (!detector_) engine().log().Write("voice: no voice-activity detector in the scene");
    MicrophoneDetect();  // it could not start: say so when there is no microphone
  } else if (wanted && Shown(wndError)) {
    Show(wndError, false);
  }
  Play("click");
}

void voice::SetHandsFree(bool on) {
  if (detector_) {
    if (on && !detector_->IsStarted()) {
      detector_->StartRuntimeDetection();
    } else if (!on && detector_->IsStarted()) {
      // A phrase cut short is dropped by the detector: no reply will turn the strip back.
      if (detector_->IsRecordingPhrase()) SetState("green_line");
      detector_->StopRuntimeDetection();
    }
  }
  ShowHandsFree(IsHandsFree());
}

void voice::ShowHandsFree(bool on) {
  if (!handsFree) return;
  if (auto* track = handsFree->Find("Track"))
    if (auto* image = track->GetComponent<platform::Image>())
      image->color = on ? platform::Color{0.2f, 0.62f, 0.38f, 1.0f}
                        : platform::Color{0.78f, 0.8f, 0.84f, 1.0f};
  // A right-to-left interface mirrors the row: the label (which starts at its right edge) keeps
  // clear of the switch, which sits at the left and is on towards the left.
  const bool mirrored = InterfaceDirection() == platform::TextDirection::RightToLeft;
  if (auto* label = handsFree->Find("handsfree_txt")) {
    label->rect().SetOffsetMin({mirrored ? 190.0f : 32.0f, 0.0f});
    label->rect().SetOffsetMax({mirrored ? -32.0f : -190.0f, 0.0f});
  }
  if (auto* track = handsFree->Find("Track")) {
    const float edge = mirrored ? 0.0f : 1.0f;
    track->rect().SetAnchorMin({edge, 0.5f});
    track->rect().SetAnchorMax({edge, 0.5f});
    track->rect().SetOffsetMin({mirrored ? 32.0f : -182.0f, -32.0f});
    track->rect().SetOffsetMax({mirrored ? 182.0f : -32.0f, 32.0f});
  }
  if (auto* knob = handsFree->Find("Track/Knob")) {
    // The knob's centre, as a fraction of the track: a knob's width in from either end.
    const float x = on != mirrored ? 0.787f : 0.213f;
    knob->rect().SetAnchorMin({x, 0.5f});
    knob->rect().SetAnchorMax({x, 0.5f});
  }
}

void voice::PhraseSent() {
  // Its transcript follows the text there is by now after one space, as a take's does.
  SeparateNextTranscript();
  SetState("yellow_line");
  if (Shown(wndSucc)) Show(loading, true);
}

// ---- replies ----

void voice::RecognitionSuccessEventHandler(const RecognitionResponse* response, long requestIndex) {
  const bool phrase = phraseRequests_.erase(requestIndex) > 0;
  SetInteractable(_startRecordButton, true);
  Show(loading, false);
  SetInteractable(_saveNote, true);
  SetState("green_line");
  keptTake_.reset();

  const std::string added = response ? HeardText(response->results) : std::string();
  if (added.empty() && phrase) {
    // The detector also hands over noise; only a take of the user's own asks for words.
    engine().log().Write("voice: a hands-free phrase without words dropped (" +
                         std::to_string(++droppedPhrases_) + " so far)");
    return;
  }
  if (added.empty()) {
    NoWords();
    return;
  }
  if (_speechRecognitionResult)
    _speechRecognitionResult->SetText(_speechRecognitionResult->text() + added);
}

void voice::LongRecognitionSuccessEventHandler(const OperationResponse* operation, long) {
  SetInteractable(_startRecordButton, true);
  Show(loading, false);
  SetInteractable(_saveNote, true);
  SetState("green_line");
  keptTake_.reset();
  try {
    if (!operation || operation->response.results.empty()) {
      NoWords();
      return;
    }
    const auto& results = operation->response.results;
    // A reply whose first result holds nothing could not be read.
    (void)results.at(0).alternatives.at(0);
    if (_speechRecognitionResult)
      _speechRecognitionResult->SetText(_speechRecognitionResult->text() + HeardText(results));
  } catch (const std::exception& e) {
    NoWords();
    FAnalytics::LogEventString(engine(), "record exception!!!", Describe(e));
  }
}

void voice::SpeechRecognizedFailedEventHandler(const std::string& obj, long requestIndex) {
  phraseRequests_.erase(requestIndex);
  // In words, never the reply's JSON: the service's own message, or the status and its reason,
  // or why no reply came; and never the service key, which a reply may echo.
  const bool known = lastFailure_ && lastFailureIndex_ == requestIndex;
  std::string reason = known ? FailureReason(*lastFailure_) : FailureReason(0, obj, {});
  lastFailure_.reset();
  if (const VoxClient* client = _speechRecognition.get())
    reason = MaskSecret(reason, client->apiKey);
  SetState("green_line");
  SetInteractable(_startRecordButton, true);
  SetInteractable(_stopRecordButton, false);
  Show(loading, false);
  Show(wndLoading, false);
  Show(wndError, true);
  AppendError("\n" + Str(1, 3) + reason + "\n");
  SetText(engine(), "ttl_wnd_error", Str(2, 4));
  SetText(engine(), "btn_repeat_txt", Str(2, 8));
  SetText(engine(), "btn_close_txt", Str(2, 11));
  ShowSendAgain(keptTake_ != nullptr);
}

void voice::NoWords() {
  Show(wndError, true);
  ShowSendAgain(false);
  AppendError("\n" + Str(1, 4) + "\n");
}

// ---- saving ----

void voice::CreateNote() {
  FAnalytics::CreateNoteMilestone(engine());
  OfferInterstitial(engine());
  auto* text = FieldOf(note_text);
  auto* title = FieldOf(note_ttl);
  if (text && !text->text().empty()) {
    Play("save2");
    if (auto* notes = dynamic_cast<NoteSink*>(ui.get()))
      notes->CreateNote(text->text(), title ? title->text() : std::string());
    if (_speechRecognitionResult) _speechRecognitionResult->SetText("");
    CloseWnd();
  } else {
    Play("wrong");
  }
}

// ---- language ----

void voice::LoadDropDown() {
  GameObject* object = gameObject()->Find(kDropdownPath);
  _languageDropdown = object ? object->GetComponent<platform::Dropdown>() : nullptr;
  if (!_languageDropdown) {
    engine().log().Write(std::string("voice: no language dropdown at ") + kDropdownPath);
    return;
  }
  platform::Dropdown& dropdown = *_languageDropdown;
  dropdown.ClearOptions();
  if (L) dropdown.AddOptions(L->LanguageTR);
  // Registered once, however often the settings window opens.
  std::erase_if(dropdown.onValueChanged, [this](const platform::TapAction& a) {
    return a.target == this && a.action == kDropdownAction;
  });
  dropdown.onValueChanged.push_back(
      {"voice", kDropdownAction, this, [dropdown = _languageDropdown](platform::Behaviour& self) {
         if (dropdown) static_cast<voice&>(self).LanguageDropdownOnValueChanged(dropdown->value());
       }});
  const Global prefs(engine());
  if (prefs.LANGUAGE_TRUE() == 0) prefs.LANGUAGE_TRUE(prefs.LANGUAGE());
  dropdown.SetValue(prefs.LANGUAGE_TRUE() - 1);
  const auto& options = dropdown.options();
  if (auto* label = TextOf(object->Find("Label")); label && !options.empty())
    label->text = options[static_cast<size_t>(dropdown.value())];
}

void voice::LanguageDropdownOnValueChanged(int value) {
  const int number = value + 1;
  if (auto code = RecognitionLanguage(number); code && _speechRecognition)
    _speechRecognition->SetLanguage(*code);
  const Global prefs(engine());
  prefs.LANGUAGE(number);
  prefs.LANGUAGE_TRUE(number);
  if (!L || !L->L.translated(number)) prefs.LANGUAGE(2);
  Play("click");
}

// ---- shared steps ----

bool voice::IsRecordingTake() const {
  const VoxClient* client = _speechRecognition.get();
  return client && client->_mediaManager && client->_mediaManager->IsRecording;
}

platform::TextDirection voice::InterfaceDirection() const {
  // The messages read in the interface's direction, whatever the service's words inside them.
  return IsRightToLeft(Global(engine()).LANGUAGE()) ? platform::TextDirection::RightToLeft
                                                    : platform::TextDirection::LeftToRight;
}

void voice::SeparateNextTranscript() {
  // One space between the text so far and the next transcript; a take that brought no words
  // already left one, and text ending in a line break needs none. After a line of other
  // guesses the next words start a line of their own, so they never read as one more guess.
  auto* field = FieldOf(note_text);
  if (!field || field->text().empty()) return;
  const std::string& text = field->text();
  const size_t lineStart = text.rfind('\n');
  const std::string_view lastLine =
      std::string_view(text).substr(lineStart == std::string::npos ? 0 : lineStart + 1);
  if (lineStart != std::string::npos && lastLine.starts_with(kAlternativesLabel)) {
    field->SetText(text + "\n");
    return;
  }
  const char last = text.back();
  if (last != ' ' && last != '\n') field->SetText(text + " ");
}

bool voice::HasMicrophone() const {
  const auto microphone = engine().services().Get<platform::Microphone>();
  return microphone && !microphone->devices().empty();
}

std::string voice::Str(int group, int item) const {
  return InterfaceText(L.get(), engine(), group, item);
}

void voice::Play(const char* name) const {
  PlaySound(engine(), name);
}

void voice::SetState(const char* sprite) {
  if (_speechRecognitionState) _speechRecognitionState->sprite = sprite;
}

void voice::ShowSendAgain(bool shown) {
  if (!wndError) return;
  GameObject* button = wndError->Find("Loading/btn_send_again");
  Show(button, shown);
  if (shown)
    SetText(wndError, "Loading/btn_send_again/btn_send_again_txt",
            SendAgainLabel(Global(engine()).LANGUAGE()));
}

void voice::AppendError(const std::string& text) {
  auto* message = wndError ? TextOf(wndError->Find("Loading/wndText")) : nullptr;
  if (!message) return;
  message->text += text;
  // Earlier messages stay above; the newest is what the window opens on.
  message->scrollOffset = platform::Text::kScrollToEnd;
  message->direction = InterfaceDirection();
}

void voice::SetErrorTexts(const std::string& message, const std::string& title) {
  if (!wndError) return;
  if (auto* t = TextOf(wndError->Find("Loading/wndText"))) {
    t->text = message;
    t->scrollOffset = 0.0f;
    t->direction = InterfaceDirection();
  }
  SetText(wndError, "Loading/ttl_wnd_error", title);
}

}  // namespace vn
