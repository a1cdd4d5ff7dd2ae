#pragma once

#include <string>

namespace vn::platform {

// The [ads] settings of voicenotes.toml, as an engine service.
struct AdsSettings {
  std::string network = "house";  // "house": our own interstitials; "none": never any
  std::string appId;              // the network's identifier of this app
  std::string adUnitId;           // the interstitial's ad unit
  double loadSeconds = 1.0;       // how long a house interstitial takes to load
};

}  // namespace vn::platform
