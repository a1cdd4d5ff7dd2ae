/*
 * Runs the whole app from script lines, with hooks for putting fakes in place before it starts.
 * ScriptedApp creates the app, calls `before`, starts the scene and then makes the runner, in that
 * order, so what `before` installs is there when the scene's objects come up. AdsRun uses that
 * hook for a fake ad network and fake analytics, and keeps shared pointers to both so a test can
 * play the network and read the reports.
 */
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/App.h"
#include "platform/ads/FakeAdNetwork.h"
#include "platform/analytics/FakeAnalytics.h"
#include "services/AdmobUIManagerNEW.h"

namespace vn::test {

// The whole app driven by script lines; `before` runs between making the app and starting it
// (to put in the ad network or analytics the test wants).
struct ScriptedApp {
  ScriptedApp(const std::filesystem::path& dataDir, std::vector<std::string> prefs,
              const std::string& scene, const std::function<void(App&)>& before)
      : app(AppOptions{dataDir, {}, std::move(prefs)}) {
    if (before) before(app);
    app.Start(scene);
    runner = app.MakeRunner(out);
  }
  // Runs script lines; returns the runner's exit code.
  int Run(const std::string& script) {
    // Streams are new for each call, so `errors` holds the messages of the latest script and not
    // those of earlier ones.
    std::istringstream in(script);
    std::ostringstream err;
    const int code = runner->Run(in, err);
    errors = err.str();
    return code;
  }
  AdmobUIManagerNEW& manager() { return *AdmobUIManagerNEW::instance(app.engine()); }
  std::vector<std::string> Log() { return app.engine().log().TakeNew(); }

  // `out` and `runner` come after `app`, so the runner is destroyed first, before its output
  // stream and the app.
  App app;
  std::ostringstream out;
  std::string errors;
  std::unique_ptr<ScriptRunner> runner;
};

// The whole app with a fake ad network and recorded analytics.
struct AdsRun : ScriptedApp {
  explicit AdsRun(const std::filesystem::path& dataDir, std::vector<std::string> prefs = {},
                  const std::string& scene = "31-05-18")
      : AdsRun(dataDir, std::move(prefs), scene, std::make_shared<platform::FakeAdNetwork>(),
               std::make_shared<platform::FakeAnalytics>()) {}

  // The newest ad requested. Once the manager asks for another, the same call returns a different
  // ad, so a reference should not be kept across a request.
  platform::FakeAdNetwork::Ad& ad() { return *network->last(); }
  std::vector<std::string> AdReports() {
    std::vector<std::string> ads;
    for (const auto& r : analytics->reports)
      if (r.starts_with("ad:")) ads.push_back(r);
    return ads;
  }

  std::shared_ptr<platform::FakeAdNetwork> network;
  std::shared_ptr<platform::FakeAnalytics> analytics;

 private:
  // The base is constructed before `network` and `analytics`, and the app starts within it. The
  // lambda therefore captures the parameters, which the members take over only afterwards; using
  // the members there would read them before they exist.
  AdsRun(const std::filesystem::path& dataDir, std::vector<std::string> prefs,
         const std::string& scene, std::shared_ptr<platform::FakeAdNetwork> fakeNetwork,
         std::shared_ptr<platform::FakeAnalytics> fakeAnalytics)
      : ScriptedApp(dataDir, std::move(prefs), scene,
                    [&](App& made) {
                      made.engine().services().Set<platform::AdNetwork>(fakeNetwork);
                      // One fake takes both kinds of report, so they land in a single list, from
                      // which AdReports() picks those starting with "ad:".
                      platform::EventAnalytics::Install(made.engine(), fakeAnalytics);
                      platform::AdAnalytics::Install(made.engine(), fakeAnalytics);
                    }),
        network(std::move(fakeNetwork)),
        analytics(std::move(fakeAnalytics)) {}
};

}  // namespace vn::test
