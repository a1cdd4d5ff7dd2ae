#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vn::platform {

// What an ad is asked for with; the app sends it empty.
struct AdRequest {
  std::vector<std::string> keywords;
  std::map<std::string, std::string> extras;
};

// One full-screen ad. Its events are raised on the engine's main thread, never from inside the
// call that caused them, so a handler may call back into the ad.
class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;

  std::function<void()> OnAdLoaded;
  std::function<void(const std::string& message)> OnAdFailedToLoad;
  std::function<void()> OnAdOpening;
  std::function<void()> OnAdClosed;
  std::function<void()> OnAdLeavingApplication;

  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  // Shows a loaded ad; does nothing otherwise.
  virtual void Show() = 0;
  // Takes the ad down if it is shown and drops it; it raises no events afterwards.
  virtual void Destroy() = 0;
  // True from Show until the ad has been taken down.
  virtual bool IsShown() const = 0;
  // The phone's Back key while the ad is shown: closes it as its own close button does
  // (OnAdClosed follows).
  virtual void BackPressed() = 0;
};

// The advertising network, one per app, as an engine service.
class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual void Initialize(const std::string& appId) = 0;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
};

// A network that never fills a request: no interstitial ever loads, none is ever shown.
class NoAdNetwork : public AdNetwork {
 public:
  void Initialize(const std::string&) override {}
  std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
};

}  // namespace vn::platform
