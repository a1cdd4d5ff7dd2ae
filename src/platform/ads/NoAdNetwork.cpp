/*
 * Interstitials that stay unloaded: load, show and back calls are accepted and ignored, and both
 * state queries answer false, so waiting for a load never ends.
 */
#include "platform/ads/AdNetwork.h"

namespace vn::platform {

namespace {

class NeverLoadedAd : public InterstitialAd {
 public:
  void LoadAd(const AdRequest&) override {}
  bool IsLoaded() const override { return false; }
  void Show() override {}
  void Destroy() override {}
  bool IsShown() const override { return false; }
  void BackPressed() override {}
};

}  // namespace

std::shared_ptr<InterstitialAd> NoAdNetwork::CreateInterstitial(const std::string&) {
  return std::make_shared<NeverLoadedAd>();
}

}  // namespace vn::platform
