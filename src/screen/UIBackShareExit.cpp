// The notes screen's Back key, settings window, sharing and exit.
#include <string>

#include "core/Global.h"
#include "core/Lang.h"
#include "core/SceneObjects.h"
#include "platform/android/Activity.h"
#include "platform/android/Intent.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Text.h"
#include "screen/NoteTitle.h"
#include "screen/Search.h"
#include "screen/TrashWindow.h"
#include "screen/UI.h"
#include "services/AdmobUIManagerNEW.h"
#include "speech/SecretMask.h"
#include "speech/SpeechSettings.h"
#include "speech/voice.h"

namespace vn {

namespace {

using platform::GameObject;

constexpr float kBackRepeat = 0.3f;
constexpr size_t kShortestNote = 2;
constexpr size_t kShortestDictation = 1;
constexpr size_t kSubjectUnits = 20;

void Share(platform::Engine& engine, const std::string& subject, const std::string& text) {
  platform::Intent intent;
  intent.setAction(platform::Intent::ACTION_SEND);
  intent.setType("text/plain");
  intent.putExtra(platform::Intent::EXTRA_SUBJECT, subject);
  intent.putExtra(platform::Intent::EXTRA_TEXT, text);
  const auto activity = engine.services().Get<platform::Activity>();
  if (!activity) {
    engine.log().Write("no activity to share with");
    return;
  }
  if (const platform::Result started = activity->startActivity(intent); !started)
    engine.log().Write(started.error);
}

}  // namespace

// ---- Back key ----

float UI::NextDue() const {
  return backHeldAtStart_ || engine().input().GetKey(platform::KeyCode::Escape)
             ? platform::kDueNow
             : platform::kNeverDue;
}

void UI::Update() {
  const bool held = engine().input().GetKey(platform::KeyCode::Escape);
  // A press held over from the scene before (Back on the language choice) is not a Back here.
  if (backHeldAtStart_) {
    backHeldAtStart_ = held;
    return;
  }
  if (!held || !(engine().time().time > doubleclick)) return;
  doubleclick = engine().time().time + kBackRepeat;

  // An interstitial covers the screen: Back closes it, as the phone's Back closes one, and the
  // screen underneath stays as it was.
  if (AdmobUIManagerNEW* ads = AdmobUIManagerNEW::instance(engine()); ads && ads->CloseShownAd())
    return;

  voice* recorder = v;
  if (recorder) recorder->StopRecordButtonOnClickHandler();
  // Back hides the undo bar, and closes the trash window as the topmost window.
  if (TrashOnBack(engine())) return;
  GameObject* succ = recorder ? recorder->wndSucc.get() : nullptr;
  GameObject* error = recorder ? recorder->wndError.get() : nullptr;
  GameObject* busy = recorder ? recorder->wndLoading.get() : nullptr;
  auto closeRecording = [&] {
    Show(succ, false);
    Show(error, false);
    Show(busy, false);
  };

  // The search lies over the lists: Back closes it, and from a note opened from its results it
  // goes back to them.
  if (state != State::settings && !Shown(succ) && !Shown(error) && SearchOnBack(engine())) return;

  switch (state) {
    case State::categories:
      if (Shown(succ) || Shown(error)) {
        closeRecording();
        return;
      }
      ShowExitWindow();
      return;
    case State::notes:
      // Back closes the topmost window only; the category stays open beneath it.
      if (Shown(succ) || Shown(error)) {
        closeRecording();
        return;
      }
      state = State::categories;
      SetState();
      return;
    case State::settings:
      state = State::categories;
      SetState();
      return;
    case State::note:
      if (Shown(succ) || Shown(error)) {
        closeRecording();
        return;
      }
      if (GameObject* sub = btnSub) {
        if (auto* button = sub->GetComponent<platform::Button>()) {
          engine().eventSystem().currentSelectedGameObject = sub;
          platform::RunActions(button->onClick);
        }
      }
      return;
    case State::no:
      return;
  }
}

void UI::ShowExitWindow() {
  GameObject* window = wndExit;
  if (!window) return;
  Show(window, true);
  // The exit window carries the edit window's label names; look below it, so an edit window
  // left open underneath keeps its own labels.
  auto find = [window](std::string_view name) { return Below(window, name); };
  SetText(find("ttl_wnd_edit"), Str(4, 1));
  SetButtonLabel(find, "btnCancel_txt", Str(2, 9));
  SetButtonLabel(find, "btnSave_txt", Str(4, 1));
  if (auto* field = FieldOf(window->Find("EditPan/TMPInputField"))) field->SetText(Str(4, 0));
}

// ---- settings window ----

void UI::btnSetting() {
  state = State::settings;
  SetState();
  voice* recorder = v;
  if (recorder) recorder->LoadDropDown();
  SetButtonLabel(engine(), "btn_close_txt", Str(2, 11));
  SetShownLabel("ttl_language", Str(2, 14));

  // The window's own texts, in the interface language like the rest of it.
  SetShownLabel("ttl_wnd_setting", Str(2, own_label::kInformation));
  SetShownLabel("total", Str(2, own_label::kTotalRequests));
  SetShownLabel("total_num", std::to_string(Global(engine()).total_request()));
  if (const auto speech = engine().services().Get<SpeechSettings>()) {
    std::string line;
    if (!speech->unavailable.empty())
      line = Str(2, own_label::kOfflineNotRunning);
    else if (speech->offline)
      line = Str(2, own_label::kOfflineOnDevice);
    else  // the service's address is shown, never a key written into it
      line = Str(2, own_label::kSpeechServiceAt) + MaskSecret(speech->baseUrl, speech->apiKey);
    SetShownLabel("recognizer", line);
  }
}

void UI::btnCloseSetttings() {
  ChangeLng();
  Show(settings, false);
}

// ---- recording and error windows ----

void UI::CloseWndSuccess() {
  voice* recorder = v;
  if (recorder) {
    recorder->StopRecordButtonOnClickHandler();
    Show(recorder->wndSucc, false);
    Show(recorder->loading, false);
  }
  Play("click");
}

void UI::CloseWndError() {
  voice* recorder = v;
  if (recorder) {
    recorder->StopRecordButtonOnClickHandler();
    Show(recorder->wndError, false);
  }
  Play("click");
}

void UI::btnAgain() {
  voice* recorder = v;
  if (recorder) {
    if (auto* field = FieldOf(recorder->note_text)) field->SetText("");
    if (auto* field = FieldOf(recorder->note_ttl)) field->SetText("");
  }
  Play("click");
}

// ---- sharing ----

void UI::btnSend() {
  if (const Notes* n = NoteAt(cat_index, note_index)) {
    const std::string text = n->fulltext.value_or(std::string());
    if (Utf16Length(text) >= kShortestNote)
      Share(engine(), n->shorttext.value_or(std::string()), text);
  }
  Play("save2");
}

void UI::btnSendFromRecord() {
  voice* recorder = v;
  const auto* textField = recorder ? FieldOf(recorder->note_text) : nullptr;
  const auto* titleField = recorder ? FieldOf(recorder->note_ttl) : nullptr;
  const std::string text = textField ? textField->text() : std::string();
  const std::string title = titleField ? titleField->text() : std::string();
  if (Utf16Length(text) >= kShortestDictation)
    Share(engine(), title.empty() ? Utf16Prefix(text, kSubjectUnits) : title, text);
  Play("save2");
}

// ---- exit ----

void UI::ClsExit() {
  Show(wndExit, false);
}

void UI::btnExit() {
  Show(wndExit, false);
  // With an interstitial, the manager leaves the app once the ad has gone.
  if (AdmobUIManagerNEW* ads = AdmobUIManagerNEW::instance(engine()); ads && ads->isAdsShow()) {
    ads->ShowAds();
    ads->level = "exit";
    return;
  }
  platform::MoveToBackAndFinish(engine());
}

}  // namespace vn
