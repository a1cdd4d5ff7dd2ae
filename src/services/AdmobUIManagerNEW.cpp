/*
 * Keeps one interstitial ad loaded, limits how often it may be shown and finishes a pending exit
 * once it has gone. Awake registers a single live instance, and Start restores the last show time
 * and requests the first ad. Ad events mostly record state in flags and deadlines, which Update
 * turns into a reload, a retry or the exit. UI::btnExit asks isAdsShow, calls ShowAds and then
 * sets level to "exit", which makes the close leave the app instead of loading another ad.
 */
#include "services/AdmobUIManagerNEW.h"

#include <algorithm>

#include "core/Global.h"
#include "platform/ads/AdsSettings.h"
#include "platform/analytics/AdAnalytics.h"
#include "platform/android/Activity.h"
#include "platform/engine/Engine.h"
#include "platform/engine/LiveBehaviour.h"
#include "platform/engine/WallClock.h"
#include "services/LocalTime.h"

namespace vn {

namespace {

constexpr float kShownTimeout = 20.0f;    // seconds a shown ad may go without opening
constexpr float kRetryAfterFail = 10.0f;  // seconds from a failed load to the next try

void ReportAd(const platform::Engine& engine, platform::AdAction action) {
  if (const auto ads = platform::AdAnalytics::Instance(engine))
    ads->AdEvent(action, platform::AdType::Interstitial, "admob", "");
}

}  // namespace

AdmobUIManagerNEW* AdmobUIManagerNEW::instance(const platform::Engine& engine) {
  return platform::LiveBehaviour<AdmobUIManagerNEW>::Of(engine);
}

std::chrono::system_clock::time_point AdmobUIManagerNEW::Now() {
  return platform::WallClockOf(engine())->Now();
}

void AdmobUIManagerNEW::Awake() {
  if (AdmobUIManagerNEW* live = instance(engine()); live && live != this) {
    // The flag makes Start, Update and OnDestroy of a second instance do nothing, so it cannot
    // disturb the registered one.
    duplicate_ = true;
    enabled = false;
    engine().Destroy(gameObject());
    return;
  }
  platform::LiveBehaviour<AdmobUIManagerNEW>::Set(engine(), this);
  engine().DontDestroyOnLoad(gameObject());
  // Ad callbacks hold only a weak reference to this holder; once OnDestroy resets it, a late event
  // finds nothing to call.
  self_ = std::make_shared<AdmobUIManagerNEW*>(this);
  if (auto settings = engine().services().Get<platform::AdsSettings>()) {
    appId = settings->appId;
    adUnitId = settings->adUnitId;
  }
}

void AdmobUIManagerNEW::Start() {
  if (duplicate_) return;
  if (const auto ads = platform::AdAnalytics::Instance(engine())) ads->Initialize();
  if (auto network = engine().services().Get<platform::AdNetwork>()) network->Initialize(appId);

  const Global prefs(engine());
  if (auto stored = ParseLocalTime(prefs.AdsLastShowTime())) {
    AdsLastShowTime = *stored;
  } else {
    // A fresh installation may show its first interstitial as soon as one has loaded.
    AdsLastShowTime = Now() - std::chrono::minutes(10);
    prefs.AdsLastShowTime(FormatLocalTime(AdsLastShowTime));
  }
  if (!interstitial) RequestInterstitial();
}

float AdmobUIManagerNEW::NextDue() const {
  if (duplicate_) return platform::kNeverDue;
  if (cls_ads) return platform::kDueNow;
  // The earlier deadline wins: with timer at 50 s and a retry at 42 s the result is 42.
  float due = timer > 0.0f ? timer : platform::kNeverDue;
  if (failed_ && level != "exit") due = std::min(due, retryAfter);
  return due;
}

void AdmobUIManagerNEW::Update() {
  if (duplicate_) return;
  const float now = engine().time().time;
  // A timer of 0 means no deadline is running. An ad shown at 100 s that never reports opening is
  // treated as closed once the time passes 120 s.
  if ((timer > 0.0f && now > timer) || cls_ads) {
    onCloseIntestital();
    cls_ads = false;
  }
  if (failed_ && now > retryAfter && level != "exit") RequestInterstitial();
}

void AdmobUIManagerNEW::OnDestroy() {
  if (duplicate_ || instance(engine()) != this) return;
  DropInterstitial();
  self_.reset();
  platform::LiveBehaviour<AdmobUIManagerNEW>::Release(engine(), this);
}

void AdmobUIManagerNEW::DropInterstitial() {
  if (!interstitial) return;
  // Handlers are detached before Destroy, so nothing the ad raises while it is torn down reaches
  // this object.
  interstitial->OnAdLoaded = nullptr;
  interstitial->OnAdFailedToLoad = nullptr;
  interstitial->OnAdOpening = nullptr;
  interstitial->OnAdClosed = nullptr;
  interstitial->OnAdLeavingApplication = nullptr;
  interstitial->Destroy();
  interstitial.reset();
}

bool AdmobUIManagerNEW::CloseShownAd() {
  if (!interstitial || !interstitial->IsShown()) return false;
  interstitial->BackPressed();
  // True tells UI::Update that the press is used up. The follow-up work waits for the ad's closed
  // event.
  return true;
}

void AdmobUIManagerNEW::RequestInterstitial() {
  DropInterstitial();
  // Cleared before the new load, otherwise Update would request again on every pass after a
  // failure.
  failed_ = false;
  auto network = engine().services().Get<platform::AdNetwork>();
  if (!network) return;
  interstitial = network->CreateInterstitial(adUnitId);
  std::weak_ptr<AdmobUIManagerNEW*> self = self_;
  auto bind = [self](void (AdmobUIManagerNEW::*handler)()) {
    return [self, handler] {
      if (auto alive = self.lock()) ((*alive)->*handler)();
    };
  };
  interstitial->OnAdLoaded = bind(&AdmobUIManagerNEW::HandleInterstitialLoaded);
  interstitial->OnAdFailedToLoad = [self](const std::string& message) {
    if (auto alive = self.lock()) (*alive)->HandleInterstitialFailedToLoad(message);
  };
  interstitial->OnAdOpening = bind(&AdmobUIManagerNEW::HandleInterstitialOpened);
  interstitial->OnAdClosed = bind(&AdmobUIManagerNEW::HandleInterstitialClosed);
  interstitial->OnAdLeavingApplication =
      bind(&AdmobUIManagerNEW::HandleInterstitialLeftApplication);
  interstitial->LoadAd(CreateAdRequest());
  ReportAd(engine(), platform::AdAction::Request);
}

platform::AdRequest AdmobUIManagerNEW::CreateAdRequest() {
  return {};
}

bool AdmobUIManagerNEW::isAdsShow() {
  if (!interstitial || !interstitial->IsLoaded()) return false;
  // Wall-clock time, unlike engine time, can be compared with a show time stored by an earlier
  // run.
  const std::chrono::duration<double> elapsed = Now() - AdsLastShowTime;
  return elapsed.count() > time0;
}

void AdmobUIManagerNEW::ShowAds() {
  if (!interstitial) return;
  interstitial->Show();
  SetTime();
  timer = engine().time().time + kShownTimeout;
}

void AdmobUIManagerNEW::SetTime() {
  AdsLastShowTime = Now();
  Global(engine()).AdsLastShowTime(FormatLocalTime(AdsLastShowTime));
}

void AdmobUIManagerNEW::onCloseIntestital() {
  // On exit no new ad is requested, since the app is about to leave.
  if (level != "exit") RequestInterstitial();
  // Stamped again after ShowAds, so the pause before the next ad counts from the close.
  SetTime();
  engine().log().Write("Interstitial closed");
  timer = 0.0f;
  if (level == "exit") platform::MoveToBackAndFinish(engine());
}

void AdmobUIManagerNEW::HandleInterstitialLoaded() {
  ReportAd(engine(), platform::AdAction::Loaded);
}

void AdmobUIManagerNEW::HandleInterstitialFailedToLoad(const std::string& message) {
  failedMessage = message;
  retryAfter = engine().time().time + kRetryAfterFail;
  failed_ = true;
  engine().log().Write("Interstitial failed to load: " + message);
}

void AdmobUIManagerNEW::HandleInterstitialOpened() {
  ReportAd(engine(), platform::AdAction::Show);
  // The ad did open, so the timeout is cancelled and the user may keep it open for longer than 20
  // s.
  timer = 0.0f;
}

void AdmobUIManagerNEW::HandleInterstitialClosed() {
  // Only a flag is set, because the follow-up can destroy the very ad that is raising this event;
  // Update does that work later.
  cls_ads = true;
}

void AdmobUIManagerNEW::HandleInterstitialLeftApplication() {
  ReportAd(engine(), platform::AdAction::Clicked);
}

}  // namespace vn
