#pragma once

#include <memory>

#include "core/Global.h"
#include "notes/NotesTestSupport.h"
#include "platform/analytics/FakeAnalytics.h"

namespace vn::test {

// Preferences in memory and both analytics interfaces recorded, for the length of a test.
struct AnalyticsFixture {
  AnalyticsFixture() {
    platform::EventAnalytics::Install(analytics);
    platform::AdAnalytics::Install(analytics);
  }
  ~AnalyticsFixture() {
    platform::EventAnalytics::Install(nullptr);
    platform::AdAnalytics::Install(nullptr);
  }
  std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
  const Global prefs{store};
  std::shared_ptr<platform::FakeAnalytics> analytics = std::make_shared<platform::FakeAnalytics>();
};

}  // namespace vn::test
