#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/ads/AdNetwork.h"
#include "platform/engine/Behaviour.h"

namespace vn::platform {
class Engine;
}

namespace vn {

// The one interstitial manager of an engine. It loads an interstitial in advance, says whether one
// may be shown (loaded, and more than `time0` seconds since the last one was shown or went
// away), shows it, notices in its per-frame step when it has gone and loads the next; when the
// way out of the app showed the ad (`level` "exit"), the app finishes once it has gone.
// Its object survives scene loads; a manager created while one lives in the same engine destroys
// its own object.
class AdmobUIManagerNEW : public platform::Behaviour {
 public:
  // The engine's live manager, or null.
  static AdmobUIManagerNEW* instance(const platform::Engine& engine);

  std::shared_ptr<platform::InterstitialAd> interstitial;
  int time0 = 15;
  // Engine time after which a shown ad counts as gone without a close event; 0: not armed.
  float timer = 0.0f;
  std::string level;
  bool cls_ads = false;
  std::chrono::system_clock::time_point AdsLastShowTime;
  std::string appId;
  std::string adUnitId;

  // A failed load: its message, and the engine time after which the load is tried again.
  std::string failedMessage;
  float retryAfter = 0.0f;

  bool isAdsShow();
  void ShowAds();
  // Passes the Back key to an interstitial on screen; false when none is shown.
  bool CloseShownAd();

  void RequestInterstitial();
  platform::AdRequest CreateAdRequest();
  void SetTime();
  void onCloseIntestital();

  void HandleInterstitialLoaded();
  void HandleInterstitialFailedToLoad(const std::string& message);
  void HandleInterstitialOpened();
  void HandleInterstitialClosed();
  void HandleInterstitialLeftApplication();

  void Awake() override;
  void Start() override;
  void Update() override;
  float NextDue() const override;
  void OnDestroy() override;

 private:
  void DropInterstitial();
  std::chrono::system_clock::time_point Now();

  bool duplicate_ = false;
  bool failed_ = false;
  // Handlers hold this weakly: an event that comes after the manager has gone finds nothing.
  std::shared_ptr<AdmobUIManagerNEW*> self_;
};

}  // namespace vn
