/*
 * Turns a dropdown position into a stored language number and then hands over to the next scene.
 * Positions count from 0 and languages from 1, with 0 in LANGUAGE meaning that none is stored yet.
 * Saving and Escape both go through StoreChoice and then LoadLevel, where loadStarted_ admits a
 * single load. The load's coroutine fills async, which ShowProgress reads on each Update until
 * isLoading goes false.
 */
#include "core/start.h"

#include <algorithm>

#include "core/Global.h"
#include "core/SceneObjects.h"
#include "core/UsageEvents.h"
#include "core/lng.h"
#include "platform/android/SystemLanguage.h"
#include "platform/engine/Dropdown.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"

namespace vn {

void start::onStart() {
  // L has to be found before LoadDropDown runs, since the option texts come from it.
  L = engine().FindObjectOfType<lng>();
  LoadDropDown();
  if (Global(engine()).LANGUAGE() != 0) {
    isLoading = true;
    if (auto* window = engine().Find("wndSettings")) window->SetActive(false);
    LoadLevel();
    return;
  }
  const auto system = engine().services().Get<platform::SystemLanguageService>();
  if (dropdown) dropdown->SetValue(LanguageForLocale(system ? system->Locale() : "") - 1);
  SetLabels();
}

void start::LoadDropDown() {
  platform::GameObject* object =
      gameObject()->Find("Canvas/Msg/wndSettings/Loading/Dropdown_Language");
  dropdown = object ? object->GetComponent<platform::Dropdown>() : nullptr;
  if (!dropdown) {
    engine().log().Write("no language dropdown in the start scene");
    return;
  }
  dropdown->ClearOptions();
  if (L) dropdown->AddOptions(L->LanguageTR);
  // Running this again on the same dropdown must not add a second handler, so an existing binding
  // to this object is looked for first.
  const bool bound =
      std::any_of(dropdown->onValueChanged.begin(), dropdown->onValueChanged.end(),
                  [this](const platform::TapAction& a) {
                    return a.target == this && a.action == "LanguageDropdownOnValueChanged";
                  });
  if (!bound)
    dropdown->onValueChanged.push_back(
        {"start", "LanguageDropdownOnValueChanged", this, [](platform::Behaviour& self) {
           auto& controller = static_cast<start&>(self);
           controller.LanguageDropdownOnValueChanged(
               controller.dropdown ? controller.dropdown->value() : 0);
         }});
  const Global prefs(engine());
  if (prefs.LANGUAGE_TRUE() == 0) prefs.LANGUAGE_TRUE(prefs.LANGUAGE());
  // Language 3 selects position 2; with nothing stored, 0 - 1 is raised to position 0.
  dropdown->SetValue(std::max(0, prefs.LANGUAGE_TRUE() - 1));
  dropdown->RefreshShownValue();
}

void start::LanguageDropdownOnValueChanged(int) {
  SetLabels();
}

void start::SetLabels() {
  if (!L || !dropdown) return;
  const int language = dropdown->value() + 1;
  SetText(engine(), "ttl_wnd_setting", L->L.w(language, 2, 7));
  SetButtonLabel(engine(), "btn_close_txt", L->L.w(language, 2, 10));
  SetText(engine(), "ttl_language", L->L.w(language, 2, 14));
}

void start::StoreChoice() {
  // Without a dropdown the position counts as 1, which stores language 2.
  const int language = (dropdown ? dropdown->value() : 1) + 1;
  const Global prefs(engine());
  prefs.LANGUAGE(language);
  prefs.LANGUAGE_TRUE(language);
  // LANGUAGE_TRUE keeps the user's own pick even when LANGUAGE is replaced here, so LoadDropDown
  // can select that pick again.
  if (!L || !L->L.translated(language)) prefs.LANGUAGE(kFallbackLanguage);
}

void start::btnSave() {
  // The choice is made once: taps during the load would only repeat the event.
  if (loadStarted_) return;
  PlaySound(engine(), "click");
  // The language chosen, rather than the 0 that "LANGUAGE" still holds on a first launch.
  ReportEvent(engine(), "lng", (dropdown ? dropdown->value() : 1) + 1);
  StoreChoice();
  isLoading = true;
  LoadLevel();
}

float start::NextDue() const {
  // The progress bar moves while the notes screen loads; before that only Back starts it.
  return loadStarted_ || engine().input().GetKey(platform::KeyCode::Escape) ? platform::kDueNow
                                                                             : platform::kNeverDue;
}

void start::Update() {
  // The key can stay down over several frames; loadStarted_ keeps the choice from being stored
  // again in each of them.
  if (!loadStarted_ && engine().input().GetKey(platform::KeyCode::Escape)) {
    StoreChoice();
    isLoading = true;
    LoadLevel();
  }
  ShowProgress();
}

void start::LoadLevel() {
  if (loadStarted_) return;  // the same load is never started twice
  loadStarted_ = true;
  isLoading = true;
  engine().StartCoroutine(this, LoadLevelRoutine());
}

platform::Coroutine start::LoadLevelRoutine() {
  async = engine().scenes().LoadSceneAsync("31-05-18");
  while (!async->isDone) co_yield 0.0f;
  // This stops ShowProgress from moving the bar any further.
  isLoading = false;
}

float start::ProgressRight(float p) {
  // The bar runs from 0.155 at p = 0 through 0.555 at 0.5 to 0.955 at 1.
  return 0.155f + 0.8f * std::clamp(p, 0.0f, 1.0f);
}

void start::ShowProgress() {
  // async stays null until the coroutine has made its first step.
  if (!async || !isLoading) return;
  platform::GameObject* bar = engine().Find("p2");
  auto* rect = bar ? bar->GetComponent<platform::RectTransform>() : nullptr;
  if (!rect) return;
  rect->SetAnchorMax({ProgressRight(async->progress), kProgressTop});
  rect->SetSizeWithCurrentAnchors(platform::RectTransform::Axis::Horizontal, 0.0f);
  // With both offsets at zero the edges lie exactly on the anchors, so the anchor set above alone
  // decides the bar's width.
  rect->SetOffsetMax({0.0f, 0.0f});
  rect->SetOffsetMin({0.0f, 0.0f});
}

}  // namespace vn
