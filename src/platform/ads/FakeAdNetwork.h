#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdNetwork.h"

namespace vn::platform {

// An ad network for tests: records what the app asks of it, and the test raises the events.
class FakeAdNetwork : public AdNetwork {
 public:
  class Ad : public InterstitialAd {
   public:
    void LoadAd(const AdRequest& request) override {
      ++loads;
      lastRequest = request;
    }
    bool IsLoaded() const override { return loaded && !destroyed; }
    void Show() override { ++shows; }
    void Destroy() override { destroyed = true; }
    bool IsShown() const override { return shown && !destroyed; }
    void BackPressed() override { ++backs; }

    // What the network would do; each raises the event when a handler is attached.
    void Load() {
      loaded = true;
      if (OnAdLoaded) OnAdLoaded();
    }
    void Fail(const std::string& message) {
      if (OnAdFailedToLoad) OnAdFailedToLoad(message);
    }
    void Open() {
      shown = true;
      if (OnAdOpening) OnAdOpening();
    }
    void Close() {
      shown = false;
      if (OnAdClosed) OnAdClosed();
    }
    void Leave() {
      if (OnAdLeavingApplication) OnAdLeavingApplication();
    }

    std::string adUnitId;
    int loads = 0;
    int shows = 0;
    int backs = 0;
    bool loaded = false;
    bool shown = false;
    bool destroyed = false;
    AdRequest lastRequest;
  };

  void Initialize(const std::string& id) override { appIds.push_back(id); }
  std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override {
    auto ad = std::make_shared<Ad>();
    ad->adUnitId = adUnitId;
    ads.push_back(ad);
    return ad;
  }
  // The newest interstitial, or null before the first.
  Ad* last() const { return ads.empty() ? nullptr : ads.back().get(); }

  std::vector<std::string> appIds;
  std::vector<std::shared_ptr<Ad>> ads;
};

}  // namespace vn::platform
