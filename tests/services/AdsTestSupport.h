#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/App.h"
#include "platform/ads/FakeAdNetwork.h"
#include "platform/analytics/FakeAnalytics.h"
#include "services/AdmobUIManagerNEW.h"

namespace vn::test {

// The whole app with a fake ad network and recorded analytics, driven by script lines.
struct AdsRun {
  explicit AdsRun(const std::filesystem::path& dataDir, std::vector<std::string> prefs = {},
                  const std::string& scene = "31-05-18")
      : app(AppOptions{dataDir, {}, std::move(prefs)}) {
    app.engine().services().Set<platform::AdNetwork>(network);
    platform::EventAnalytics::Install(analytics);
    platform::AdAnalytics::Install(analytics);
    app.Start(scene);
    runner = app.MakeRunner(out);
  }
  // Runs script lines; returns the runner's exit code.
  int Run(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream err;
    const int code = runner->Run(in, err);
    errors = err.str();
    return code;
  }
  AdmobUIManagerNEW& manager() { return *AdmobUIManagerNEW::instance; }
  platform::FakeAdNetwork::Ad& ad() { return *network->last(); }
  std::vector<std::string> Log() { return app.engine().log().TakeNew(); }
  std::vector<std::string> AdReports() {
    std::vector<std::string> ads;
    for (const auto& r : analytics->reports)
      if (r.starts_with("ad:")) ads.push_back(r);
    return ads;
  }

  std::shared_ptr<platform::FakeAdNetwork> network = std::make_shared<platform::FakeAdNetwork>();
  std::shared_ptr<platform::FakeAnalytics> analytics = std::make_shared<platform::FakeAnalytics>();
  App app;
  std::ostringstream out;
  std::string errors;
  std::unique_ptr<ScriptRunner> runner;
};

}  // namespace vn::test
