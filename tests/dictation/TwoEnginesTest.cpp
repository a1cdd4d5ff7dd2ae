#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dictation/DictationSupport.h"
#include "services/AdmobUIManagerNEW.h"
#include "services/AdsTestSupport.h"
#include "speech/VoxClient.h"

namespace vn::test {
namespace {

using Lines = std::vector<std::string>;

const Lines kOneTake = {"1_request_start", "1_request_stop", "{total_request:1}"};

// Two apps in one process: a take in one goes through its own speech client to its own
// recognition service, is reported to its own analytics only, and the other carries on alone
// once the first is gone.
TEST(TwoEngines, ATakeReachesOnlyItsOwnClientServiceAndAnalytics) {
  auto first = std::make_unique<Dictation>();
  Dictation second;
  first->peer.Script(kRecognize, {200, Reply({{"buy milk"}})});
  second.peer.Script(kRecognize, {200, Reply({{"call mum"}})});

  VoxClient* firstClient = VoxClient::_Instance(first->engine());
  VoxClient* secondClient = VoxClient::_Instance(second.engine());
  ASSERT_NE(firstClient, nullptr);
  ASSERT_NE(secondClient, nullptr);
  EXPECT_NE(firstClient, secondClient);
  EXPECT_EQ(&secondClient->engine(), &second.engine());

  first->Run(std::string(kOpenWindow) + kTake);
  EXPECT_EQ(first->FieldText(), "buy milk");
  EXPECT_EQ(first->peer.requests().size(), 1u);
  EXPECT_TRUE(second.peer.requests().empty());
  EXPECT_EQ(AnalyticsOf(first->dataDir()), kOneTake);
  EXPECT_EQ(AnalyticsOf(second.dataDir()), Lines{});
  EXPECT_EQ(second.Prefs()["total_request"], 0);

  first.reset();
  EXPECT_EQ(VoxClient::_Instance(second.engine()), secondClient);
  second.Run(std::string(kOpenWindow) + kTake);
  EXPECT_EQ(second.FieldText(), "call mum");
  EXPECT_EQ(AnalyticsOf(second.dataDir()), kOneTake);
}

// Each app's interstitial manager loads, shows and reports its own ads; destroying one app
// leaves the other's manager and analytics working.
TEST(TwoEngines, EachHasItsOwnInterstitialManagerAndAdAnalytics) {
  TempDir firstDir, secondDir;
  auto first = std::make_unique<AdsRun>(firstDir.path());
  AdsRun second(secondDir.path());

  AdmobUIManagerNEW* firstManager = AdmobUIManagerNEW::instance(first->app.engine());
  AdmobUIManagerNEW* secondManager = AdmobUIManagerNEW::instance(second.app.engine());
  ASSERT_NE(firstManager, nullptr);
  ASSERT_NE(secondManager, nullptr);
  EXPECT_NE(firstManager, secondManager);
  EXPECT_EQ(first->analytics->initialized, 1);
  EXPECT_EQ(second.analytics->initialized, 1);
  const std::string request = "ad:request:interstitial:admob:";
  EXPECT_EQ(first->AdReports(), Lines{request});
  EXPECT_EQ(second.AdReports(), Lines{request});

  first->ad().Load();
  EXPECT_TRUE(firstManager->isAdsShow());
  EXPECT_FALSE(secondManager->isAdsShow()) << "the second app's ad has not loaded";
  EXPECT_EQ(second.AdReports(), Lines{request});

  first.reset();
  EXPECT_EQ(AdmobUIManagerNEW::instance(second.app.engine()), secondManager);
  second.ad().Load();
  ASSERT_TRUE(secondManager->isAdsShow());
  secondManager->ShowAds();
  second.ad().Open();
  EXPECT_EQ(second.ad().shows, 1);
  EXPECT_EQ(second.AdReports(),
            (Lines{request, "ad:loaded:interstitial:admob:", "ad:show:interstitial:admob:"}));
}

}  // namespace
}  // namespace vn::test
