/*
 * Gives service tests an engine whose preferences and analytics reports can be inspected directly.
 * One FakeAnalytics serves both interfaces, so their reports land in one list in call order.
 */
#pragma once

#include <memory>

#include "core/Global.h"
#include "notes/NotesTestSupport.h"
#include "platform/analytics/FakeAnalytics.h"
#include "platform/engine/Engine.h"

namespace vn::test {

// An engine with preferences in memory and both analytics interfaces recorded.
struct AnalyticsFixture {
  AnalyticsFixture() {
    Global::Install(engine, store);
    platform::EventAnalytics::Install(engine, analytics);
    platform::AdAnalytics::Install(engine, analytics);
  }
  platform::Engine engine{{}};
  std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
  // Shares the store installed in the engine, so counts set here are seen by the code under test.
  // It must stay declared after store, which it is built from.
  const Global prefs{store};
  std::shared_ptr<platform::FakeAnalytics> analytics = std::make_shared<platform::FakeAnalytics>();
};

}  // namespace vn::test
