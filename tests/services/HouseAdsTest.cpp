/*
 * Drives interstitial ads from loading to closing inside the scripted app. Each test starts a
 * HouseRun over a fresh temporary folder, moves time on with "wait" and "frames" commands, calls
 * ShowAds once a card has loaded, and then looks at scene objects by name. isAdsShow tells whether
 * a loaded card is ready, so it turns false again once the card was shown and closed. Log returns
 * the lines added since its previous call, which is why some tests call it just to drop earlier
 * lines.
 */
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/App.h"
#include "core/Global.h"
#include "notes/NotesTestSupport.h"
#include "platform/ads/HouseAdNetwork.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Text.h"
#include "services/AdmobUIManagerNEW.h"
#include "services/AdsTestSupport.h"

namespace vn {
namespace {

using Lines = std::vector<std::string>;

// The app with its own analytics file; the house network reads `cardsDir` when given.
struct HouseRun : test::ScriptedApp {
  // Without cardsDir the hook returns early and the app keeps the network it set up itself; with
  // it, a house network reading that folder takes its place.
  explicit HouseRun(const std::filesystem::path& dataDir, std::vector<std::string> prefs = {},
                    const std::filesystem::path& cardsDir = {})
      : ScriptedApp(dataDir, std::move(prefs), "31-05-18", [&](App& made) {
          if (cardsDir.empty()) return;
          platform::HouseAdOptions options;
          options.cardsDir = cardsDir;
          made.engine().services().Set<platform::AdNetwork>(
              std::make_shared<platform::HouseAdNetwork>(made.engine(), options));
        }) {}
  platform::GameObject* Find(const std::string& name) { return app.engine().Find(name); }
  std::string TextOf(const std::string& name) {
    auto* object = Find(name);
    auto* text = object ? object->GetComponent<platform::Text>() : nullptr;
    return text ? text->text : "<none>";
  }
};

// Creates the folders on the way and replaces an existing file. The stream is a temporary, so the
// file is flushed and closed before the function returns.
void WriteCards(const std::filesystem::path& file, const std::string& json) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << json;
}

// A single card leaves no choice of which one is shown, and its button labels differ from the
// usual ones, so they must come from this file.
const char* kLinkedCard = R"({"open": "Visit", "close": "Done", "cards": [
  {"title": "Try the shop", "text": "Fresh bread daily", "link": "https://example.org/bread"}]})";

// Collects the ad actions in the order written. Lines without an "ad" key are other kinds of
// report and are skipped.
Lines AdActions(const std::filesystem::path& file) {
  Lines actions;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto j = nlohmann::json::parse(line);
    if (j.contains("ad")) actions.push_back(j["ad"]);
  }
  return actions;
}

TEST(HouseAdsTest, InterstitialLoadsShowsOverTheSceneOpensItsLinkAndCloses) {
  test::TempDir dir;
  WriteCards(dir / "ads" / "en.json", kLinkedCard);
  HouseRun run(dir / "data", {}, dir / "ads");
  EXPECT_FALSE(run.manager().isAdsShow());
  ASSERT_EQ(run.Run("wait 0.9"), 0);
  EXPECT_FALSE(run.manager().isAdsShow()) << "loading takes a second";
  // 0.9 + 0.2 = 1.1 s, just past the one-second load.
  ASSERT_EQ(run.Run("wait 0.2"), 0);
  ASSERT_TRUE(run.manager().isAdsShow());

  run.manager().ShowAds();
  ASSERT_NE(run.Find("Interstitial"), nullptr);
  EXPECT_EQ(run.app.engine().Roots().back()->name(), "Interstitial") << "drawn over the scene";
  EXPECT_EQ(run.TextOf("InterstitialTitle"), "Try the shop");
  EXPECT_EQ(run.TextOf("InterstitialText"), "Fresh bread daily");
  EXPECT_EQ(run.TextOf("InterstitialOpenText"), "Visit");
  EXPECT_EQ(run.TextOf("InterstitialCloseText"), "Done");
  // Drops what was logged so far, so the next check sees only what the tap causes.
  run.Log();

  ASSERT_EQ(run.Run("tap InterstitialOpen\nwait 25"), 0) << run.errors;
  EXPECT_EQ(run.Log(), Lines{"open https://example.org/bread"});
  EXPECT_NE(run.Find("Interstitial"), nullptr) << "an opened ad stays until it is closed";

  ASSERT_EQ(run.Run("tap InterstitialClose\nframes 1"), 0) << run.errors;
  EXPECT_EQ(run.Find("Interstitial"), nullptr);
  EXPECT_EQ(run.Log(), Lines{"Interstitial closed"});
  EXPECT_FALSE(run.manager().isAdsShow()) << "the next one is loading";
  // The last "request" comes from closing the card, which starts the next load. Only one frame has
  // passed since, so no second "loaded" follows it.
  EXPECT_EQ(AdActions(dir / "data" / "analytics.jsonl"),
            (Lines{"request", "loaded", "show", "clicked", "request"}));
}

TEST(HouseAdsTest, ClosingTheInterstitialOnTheWayOutEndsTheScript) {
  test::TempDir dir;
  HouseRun run(dir / "data");
  ASSERT_EQ(run.Run("wait 1.1"), 0);
  ASSERT_TRUE(run.manager().isAdsShow());
  run.manager().ShowAds();
  // Marks the app as leaving while the card is up, so closing the card finishes the app instead of
  // returning to the screen.
  run.manager().level = "exit";
  run.Log();
  // An unknown command would end the script with 2. The result 0 shows that the app had quit
  // before the script got that far.
  EXPECT_EQ(run.Run("tap InterstitialClose\nframes 3\nno-such-command"), 0) << run.errors;
  EXPECT_TRUE(run.app.engine().quitting());
  EXPECT_EQ(run.Log(),
            (Lines{"Interstitial closed", "activity moved to the back", "activity finished"}));
}

// Back while a card is up closes the card, as the phone's Back closes an interstitial; the
// screen underneath does not move. On the way out, closing it so still ends the app.
TEST(HouseAdsTest, BackClosesTheCardAndNotTheScreenBeneathIt) {
  for (const bool leaving : {false, true}) {
    SCOPED_TRACE(leaving ? "on the way out" : "over the category list");
    test::TempDir dir;
    HouseRun run(dir / "data", {"LANGUAGE=2"});
    // Without a microphone the error window says so at start: close it first.
    ASSERT_EQ(run.Run("tap btn_close\nwait 1.1"), 0) << run.errors;
    ASSERT_TRUE(run.manager().isAdsShow());
    run.manager().ShowAds();
    // Set after ShowAds, so both rounds put the card up in the same way and differ only in what
    // closing it leads to.
    if (leaving) run.manager().level = "exit";
    ASSERT_NE(run.Find("Interstitial"), nullptr);
    run.Log();
    // Escape stands for the phone's Back. When not leaving, the script runs on to the unknown
    // command and gives 2; when leaving, the app quits within the frames and gives 0.
    EXPECT_EQ(run.Run("key escape\nframes 3\nno-such-command"), leaving ? 0 : 2) << run.errors;
    EXPECT_EQ(run.Find("Interstitial"), nullptr);
    EXPECT_EQ(run.Find("wndExit"), nullptr) << "the exit window stays closed beneath the card";
    EXPECT_EQ(run.app.engine().quitting(), leaving);
    const Lines log = run.Log();
    // Searched for rather than compared as a whole, because leaving adds lines of its own to the
    // log.
    EXPECT_NE(std::find(log.begin(), log.end(), "Interstitial closed"), log.end());
  }
}

// Cards follow the interface language, English where a language has none of its own.
TEST(HouseAdsTest, CardsComeInTheInterfaceLanguage) {
  struct Case {
    int language;
    std::string close;
  } cases[] = {{1, "Закрыть"}, {2, "Close"}, {3, "Close"}, {0, "Close"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("LANGUAGE " + std::to_string(c.language));
    test::TempDir dir;
    // No card folder is passed, so these are the cards the app finds by itself.
    HouseRun run(dir.path(), {"LANGUAGE=" + std::to_string(c.language)});
    ASSERT_EQ(run.Run("wait 1.1"), 0);
    ASSERT_TRUE(run.manager().isAdsShow());
    run.manager().ShowAds();
    EXPECT_EQ(run.TextOf("InterstitialCloseText"), c.close);
    EXPECT_FALSE(run.TextOf("InterstitialTitle").empty());
  }
}

TEST(HouseAdsTest, MissingOrBrokenCardsFailTheLoadAndItIsTriedAgain) {
  const struct {
    const char* name;
    // Null means that no file is written at all, though the folder exists.
    const char* json;
  } cases[] = {{"no file", nullptr},
               {"not JSON", "{"},
               {"no cards", R"({"cards": []})"},
               {"card without text", R"({"cards": [{"title": "t"}]})"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::filesystem::create_directories(dir / "ads");
    if (c.json) WriteCards(dir / "ads" / "en.json", c.json);
    HouseRun run(dir / "data", {}, dir / "ads");
    ASSERT_EQ(run.Run("wait 2"), 0);
    EXPECT_FALSE(run.manager().isAdsShow());
    EXPECT_FALSE(run.manager().failedMessage.empty());
    // The file is replaced while the app runs, so the second attempt succeeds only if it reads the
    // folder afresh.
    WriteCards(dir / "ads" / "en.json", kLinkedCard);
    // 2 + 9.5 = 11.5 s in all, which leaves room for the 10 s pause and the one-second load after
    // an early failure.
    ASSERT_EQ(run.Run("wait 9.5"), 0);
    EXPECT_TRUE(run.manager().isAdsShow()) << "tried again 10 s after the failure";
  }
}

TEST(HouseAdsTest, NetworkNoneNeverShowsAnInterstitial) {
  test::TempDir dir;
  // The settings file lies where the app looks below XDG_CONFIG_HOME, and both must be in place
  // before HouseRun builds the app.
  WriteCards(dir / "config" / "voicenotes" / "voicenotes.toml", "[ads]\nnetwork = \"none\"\n");
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  // A copy is needed because the pointer from getenv may no longer be valid after setenv.
  const std::string saved = previous ? previous : "";
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  {
    // The inner block ends the app before the variable is put back.
    HouseRun run(dir / "data");
    ASSERT_EQ(run.Run("wait 30"), 0);
    EXPECT_FALSE(run.manager().isAdsShow());
    // With nothing loaded, ShowAds must be harmless and add no card to the scene.
    run.manager().ShowAds();
    ASSERT_EQ(run.Run("frames 1"), 0);
    EXPECT_EQ(run.Find("Interstitial"), nullptr);
  }
  // A variable that was unset is removed again, since setting it to an empty text would not be the
  // same state.
  if (previous)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vn
