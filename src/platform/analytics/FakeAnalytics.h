/*
 * Records events, progressions and ad reports as colon-joined text in one shared list, so a test
 * can check their order across both interfaces. Initialize is only counted and adds no entry.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/analytics/AdAnalytics.h"
#include "platform/analytics/EventAnalytics.h"

namespace vn::platform {

// Both analytics interfaces for tests: every report is kept as one readable text.
//   event:{total_request:1}   progression:complete:1_request_start
//   ad:request:interstitial:admob:
class FakeAnalytics : public EventAnalytics, public AdAnalytics {
 public:
  void LogEvent(std::string_view text) override { reports.push_back("event:" + std::string(text)); }
  void Initialize() override { ++initialized; }
  void ProgressionEvent(ProgressionStatus status, std::string_view name) override {
    reports.push_back("progression:" + std::string(ToString(status)) + ":" + std::string(name));
  }
  void AdEvent(AdAction action, AdType type, std::string_view network,
               std::string_view placement) override {
    // An empty placement still leaves its colon, so Request, Interstitial, "admob" and "" give
    // "ad:request:interstitial:admob:" with nothing after the last one.
    reports.push_back("ad:" + std::string(ToString(action)) + ":" + std::string(ToString(type)) +
                      ":" + std::string(network) + ":" + std::string(placement));
  }

  std::vector<std::string> reports;
  int initialized = 0;
};

}  // namespace vn::platform
