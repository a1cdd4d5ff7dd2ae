/*
 * Checks when the ad manager may show an interstitial and what it does once one has been shown,
 * closed, ignored or failed to load. An AdsRun starts the app with a fake ad network: the test
 * plays the network's part through run.ad() (Load, Open, Close, Fail) and moves time with the
 * script commands wait, frames and clock. Results are read from the manager, the stored stamp, the
 * log and the recorded ad reports. Both the interval rule and the stored stamp use the wall clock,
 * so tests shift it rather than wait for real.
 */
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Global.h"
#include "notes/NotesTestSupport.h"
#include "platform/engine/Engine.h"
#include "platform/engine/WallClock.h"
#include "services/AdsTestSupport.h"
#include "services/LocalTime.h"

namespace vn {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

const std::string kRequest = "ad:request:interstitial:admob:";
const std::string kLoaded = "ad:loaded:interstitial:admob:";
const std::string kShow = "ad:show:interstitial:admob:";
const std::string kClicked = "ad:clicked:interstitial:admob:";

bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Reads the stamp from the preferences, not from the manager. If it does not parse, the test fails
// and the epoch is returned, so a check of its age fails as well instead of reading an empty
// optional.
std::chrono::system_clock::time_point Stored(test::AdsRun& run) {
  const Global prefs(run.app.engine());
  auto stamp = ParseLocalTime(prefs.AdsLastShowTime());
  EXPECT_TRUE(stamp) << prefs.AdsLastShowTime();
  return stamp.value_or(std::chrono::system_clock::time_point{});
}

// Positive for a time in the past, so 600 means ten minutes ago.
std::chrono::duration<double> Ago(std::chrono::system_clock::time_point t) {
  return std::chrono::system_clock::now() - t;
}

TEST(AdmobUIManagerTest, FreshInstallMayShowTheFirstInterstitialOnceLoaded) {
  test::TempDir dir;
  test::AdsRun run(dir.path());
  // With nothing stored, the stamp is set ten minutes back. That is well past the 15 s interval,
  // so loading is the one thing the first interstitial still waits for.
  EXPECT_NEAR(Ago(Stored(run)).count(), 600.0, 5.0);
  EXPECT_EQ(run.network->appIds, Lines{"ca-app-pub-0000000000000000~0000000000"});
  ASSERT_EQ(run.network->ads.size(), 1u);
  EXPECT_EQ(run.ad().adUnitId, "ca-app-pub-0000000000000000/0000000000");
  EXPECT_EQ(run.ad().loads, 1);
  EXPECT_TRUE(run.ad().lastRequest.keywords.empty() && run.ad().lastRequest.extras.empty());
  EXPECT_EQ(run.analytics->initialized, 1);

  EXPECT_FALSE(run.manager().isAdsShow()) << "still loading";
  run.ad().Load();
  EXPECT_TRUE(run.manager().isAdsShow());
  EXPECT_EQ(run.AdReports(), (Lines{kRequest, kLoaded}));
}

TEST(AdmobUIManagerTest, StoredStampIsReadBackOrReplacedWhenItDoesNotParse) {
  const auto minuteAgo = FormatLocalTime(std::chrono::system_clock::now() - 1min);
  struct Case {
    std::string stored;
    bool kept;
  } cases[] = {
      {minuteAgo, true},
      {"", false},
      {"yesterday", false},
      {"2026-02-30T10:00:00.000+00:00", false},
      {"2026-03-01 10:00:00", false},
      {minuteAgo + " ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("stored \"" + c.stored + "\"");
    test::TempDir dir;
    test::AdsRun run(dir.path(), {"AdsLastShowTime=" + c.stored});
    if (c.kept) {
      // A stamp that parses stays in the preferences character for character; one that does not is
      // replaced as on a fresh install.
      EXPECT_EQ(Global(run.app.engine()).AdsLastShowTime(), c.stored);
      EXPECT_NEAR(Ago(run.manager().AdsLastShowTime).count(), 60.0, 5.0);
    } else {
      EXPECT_NEAR(Ago(Stored(run)).count(), 600.0, 5.0);
    }
  }
}

// The interval runs from the moment the last interstitial went away; exactly 15 s is too soon.
TEST(AdmobUIManagerTest, NextInterstitialOnlyAfterMoreThanFifteenSeconds) {
  test::TempDir dir;
  test::AdsRun run(dir.path());
  run.ad().Load();
  run.manager().ShowAds();
  run.ad().Open();
  run.ad().Close();
  // The close is handled in the next frame, which also requests a new ad. From here run.ad() is
  // that second one, and it must be loaded or the time would not be what decides.
  ASSERT_EQ(run.Run("frames 1"), 0);
  ASSERT_EQ(run.network->ads.size(), 2u);
  run.ad().Load();
  // -3600 puts the clock before the stamp, where the elapsed time is negative and so not more than
  // 15 s.
  const struct {
    double shift;
    bool may;
  } cases[] = {{0, false},     {14.999, false}, {15, false},
               {15.001, true}, {600, true},     {-3600, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("clock " + std::to_string(c.shift));
    ASSERT_EQ(run.Run("clock " + std::to_string(c.shift)), 0) << run.errors;
    EXPECT_EQ(run.manager().isAdsShow(), c.may);
    // Takes the shift back, so the cases do not add up: 15.001 is measured from the same base as
    // 14.999.
    ASSERT_EQ(run.Run("clock " + std::to_string(-c.shift)), 0) << run.errors;
  }
}

// A device clock set back puts the last show in the future: nothing until 15 s past it.
TEST(AdmobUIManagerTest, ClockSetBackHoldsInterstitialsUntilPastTheStamp) {
  test::TempDir dir;
  test::AdsRun run(dir.path());
  run.ad().Load();
  run.manager().ShowAds();
  // ShowAds() has just stamped the current time. Back 3600 s and forward 3614 s is 14 s past the
  // stamp, still too soon; the wait of 1.5 s makes it 15.5 s.
  ASSERT_EQ(run.Run("clock -3600"), 0);
  EXPECT_FALSE(run.manager().isAdsShow());
  ASSERT_EQ(run.Run("clock 3614\n"), 0);
  EXPECT_FALSE(run.manager().isAdsShow());
  ASSERT_EQ(run.Run("wait 1.5"), 0);
  EXPECT_TRUE(run.manager().isAdsShow());
  // A missing, non-numeric, suffixed, not-a-number or huge shift must be refused with exit code 2.
  for (const char* bad : {"clock", "clock soon", "clock 5s", "clock nan", "clock 1e300"})
    EXPECT_EQ(run.Run(bad), 2) << bad;
}

TEST(AdmobUIManagerTest, ClosedInterstitialIsFollowedByTheNextRequest) {
  test::TempDir dir;
  test::AdsRun run(dir.path());
  run.ad().Load();
  run.manager().ShowAds();
  EXPECT_EQ(run.ad().shows, 1);
  const auto shownAt = run.manager().AdsLastShowTime;
  // A running timer means the ad was shown but has not reported opening; the opening event sets it
  // back to 0.
  EXPECT_GT(run.manager().timer, 0.0f);
  run.ad().Open();
  EXPECT_EQ(run.manager().timer, 0.0f);
  run.ad().Leave();
  ASSERT_EQ(run.Run("wait 3"), 0);
  // Drops what was logged so far, so the next Log() holds nothing but the lines of the close.
  run.Log();
  run.ad().Close();
  // Close() merely sets the flag. The next frame logs the close, destroys the old ad, requests the
  // next and clears the flag.
  EXPECT_TRUE(run.manager().cls_ads);
  EXPECT_EQ(run.network->ads.size(), 1u) << "the close work waits for the next frame";

  ASSERT_EQ(run.Run("frames 1"), 0);
  EXPECT_EQ(run.Log(), Lines{"Interstitial closed"});
  EXPECT_FALSE(run.manager().cls_ads);
  EXPECT_EQ(run.manager().timer, 0.0f);
  ASSERT_EQ(run.network->ads.size(), 2u);
  EXPECT_TRUE(run.network->ads[0]->destroyed);
  EXPECT_EQ(run.ad().loads, 1);
  // The stamp moves from the moment of showing to the moment of closing, three seconds later, so
  // time spent looking at an ad does not count towards the interval.
  EXPECT_NEAR(std::chrono::duration<double>(run.manager().AdsLastShowTime - shownAt).count(), 3.0,
              0.1);
  EXPECT_EQ(FormatLocalTime(run.manager().AdsLastShowTime),
            Global(run.app.engine()).AdsLastShowTime());
  EXPECT_EQ(run.AdReports(), (Lines{kRequest, kLoaded, kShow, kClicked, kRequest}));
  EXPECT_FALSE(run.manager().isAdsShow()) << "the next one is still loading";
}

// Without an opening event a shown ad counts as gone after 20 s; an opened one waits for its
// close event however long it stays.
TEST(AdmobUIManagerTest, ShownInterstitialGoesAfterTwentySecondsUnlessItOpened) {
  for (const bool opened : {false, true}) {
    SCOPED_TRACE(opened ? "opened" : "never opened");
    test::TempDir dir;
    test::AdsRun run(dir.path());
    run.ad().Load();
    run.manager().ShowAds();
    if (opened) run.ad().Open();
    ASSERT_EQ(run.Run("wait 19.9"), 0);
    EXPECT_EQ(run.network->ads.size(), 1u);
    // 59.9 s in total. The unopened ad is replaced just once in that time, because its successor
    // is never shown and so starts no timeout.
    ASSERT_EQ(run.Run("wait 40"), 0);
    EXPECT_EQ(run.network->ads.size(), opened ? 1u : 2u);
    EXPECT_EQ(Contains(run.Log(), "Interstitial closed"), !opened);
    if (opened) {
      run.ad().Close();
      ASSERT_EQ(run.Run("frames 1"), 0);
      EXPECT_EQ(run.network->ads.size(), 2u);
    }
  }
}

// The way out: the ad is shown, `level` becomes "exit" in the same operation, and when the ad
// goes the app moves to the back and finishes; the script stops there with exit code 0.
TEST(AdmobUIManagerTest, InterstitialOnTheWayOutFinishesTheAppWhenItGoes) {
  for (const bool closedByUser : {true, false}) {
    SCOPED_TRACE(closedByUser ? "closed" : "20 s without opening");
    test::TempDir dir;
    test::AdsRun run(dir.path());
    run.ad().Load();
    ASSERT_TRUE(run.manager().isAdsShow());
    run.manager().ShowAds();
    run.manager().level = "exit";
    run.Log();
    if (closedByUser) run.ad().Close();
    // The 25 s cover both cases: a close is handled in the first frame, an ad that never opened
    // goes after 20 s. The second line is no valid command, so exit code 0 shows that the script
    // ended before reaching it.
    EXPECT_EQ(run.Run("wait 25\nno-such-command"), 0) << run.errors;
    EXPECT_TRUE(run.app.engine().quitting());
    EXPECT_EQ(run.Log(),
              (Lines{"Interstitial closed", "activity moved to the back", "activity finished"}));
    EXPECT_EQ(run.network->ads.size(), 1u) << "no new interstitial on the way out";
    EXPECT_EQ(run.manager().level, "exit");
  }
}

TEST(AdmobUIManagerTest, FailedLoadIsTriedAgainTenSecondsLater) {
  test::TempDir dir;
  test::AdsRun run(dir.path());
  run.ad().Fail("no fill");
  EXPECT_FALSE(run.manager().isAdsShow());
  EXPECT_EQ(run.manager().failedMessage, "no fill");
  // 9.9 s and then 10.1 s after the failure bracket the ten-second delay.
  ASSERT_EQ(run.Run("wait 9.9"), 0);
  EXPECT_EQ(run.network->ads.size(), 1u);
  ASSERT_EQ(run.Run("wait 0.2"), 0);
  ASSERT_EQ(run.network->ads.size(), 2u);
  run.ad().Load();
  EXPECT_TRUE(run.manager().isAdsShow());
  // The failed load leaves no report of its own, just a second request.
  EXPECT_EQ(run.AdReports(), (Lines{kRequest, kRequest, kLoaded}));
}

// From "start" the first scene's manager lives on; the notes scene's own is destroyed and the
// live one keeps its loaded interstitial, which the notes screen then shows.
TEST(AdmobUIManagerTest, ManagerOfTheFirstSceneOutlivesTheSecondOne) {
  test::TempDir dir;
  test::AdsRun run(dir.path(), {"LANGUAGE=2", "LANGUAGE_TRUE=2"}, "start");
  AdmobUIManagerNEW* first = AdmobUIManagerNEW::instance(run.app.engine());
  ASSERT_NE(first, nullptr);
  run.ad().Load();
  ASSERT_EQ(run.Run("wait 2"), 0);
  ASSERT_EQ(run.app.engine().scenes().activeSceneName(), "31-05-18");
  EXPECT_EQ(AdmobUIManagerNEW::instance(run.app.engine()), first);
  int managers = 0;
  run.app.engine().ForEachObject([&](platform::GameObject& o) {
    // Adds 1 for an object that carries the manager, since the comparison yields a bool.
    managers += o.GetComponent<AdmobUIManagerNEW>() != nullptr;
    return true;
  });
  EXPECT_EQ(managers, 1);
  // One ad and one app id show that the second scene's manager was gone before it could initialise
  // the network or request an ad.
  EXPECT_EQ(run.network->ads.size(), 1u);
  EXPECT_EQ(run.network->appIds.size(), 1u);
  // The live manager's interstitial is the one the notes screen offers when it starts.
  EXPECT_EQ(run.ad().shows, 1);
}

}  // namespace
}  // namespace vn
