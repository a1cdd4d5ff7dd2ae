#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdNetwork.h"

namespace vn::platform {

class Engine;

// One house interstitial: our own words, in one language.
struct HouseCard {
  std::string title;
  std::string text;
  std::string link;  // optional: an address the open button hands to the system
};

// The cards of one language and the labels of the two buttons.
struct HouseCards {
  std::string open = "Open";
  std::string close = "Close";
  std::vector<HouseCard> cards;
};

// The cards of a file, or (`ok` false) what failed, naming the file.
struct HouseCardsRead {
  bool ok = false;
  HouseCards cards;
  std::string error;
};

// Reads a cards file ({"open": …, "close": …, "cards": [{"title", "text", "link"?}, …]}); one
// that is missing or malformed is a failure.
HouseCardsRead ReadHouseCards(const std::filesystem::path& file);

struct HouseAdOptions {
  std::filesystem::path cardsDir;  // <assets>/ads, one <language>.json per language
  double loadSeconds = 1.0;        // engine seconds from a load to "loaded"
  // The interface language as a two-letter code; cards fall back to "en".
  std::function<std::string()> language;
};

// Our own interstitials, drawn by the engine as a full-screen overlay over the active scene,
// so the window and headless runs behave alike. The overlay is the root object "Interstitial"
// with the buttons "InterstitialClose" and, when the card has a link, "InterstitialOpen".
// Events come from the network's poller, once per frame after the behaviours' updates.
class HouseAdNetwork : public AdNetwork {
 public:
  HouseAdNetwork(Engine& engine, HouseAdOptions options);
  ~HouseAdNetwork() override;
  HouseAdNetwork(const HouseAdNetwork&) = delete;
  HouseAdNetwork& operator=(const HouseAdNetwork&) = delete;

  void Initialize(const std::string& appId) override { appId_ = appId; }
  std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;

  class Ad;

 private:
  void Poll();
  float NextDue() const;
  // The next card in turn for the current language, alone in `cards` with the buttons' labels,
  // or the error.
  HouseCardsRead NextCard();

  Engine& engine_;
  HouseAdOptions options_;
  std::string appId_;
  std::shared_ptr<HouseAdNetwork*> alive_;
  int poller_ = 0;
  size_t turn_ = 0;
  std::vector<std::weak_ptr<Ad>> ads_;
};

}  // namespace vn::platform
