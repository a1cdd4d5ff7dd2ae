#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/App.h"
#include "core/Global.h"
#include "core/Lang.h"
#include "core/start.h"
#include "notes/NotesTestSupport.h"
#include "platform/analytics/FakeAnalytics.h"
#include "platform/android/SystemLanguage.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Dropdown.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Text.h"
#include "platform/prefs/PreferenceStore.h"

namespace vn::test {
namespace {

constexpr const char* kWindow = "Main/Canvas/Msg/wndSettings";
constexpr const char* kDropdown = "Main/Canvas/Msg/wndSettings/Loading/Dropdown_Language";

// The "start" scene on a scratch data folder with a locale environment of the test's own.
class StartRun {
 public:
  // `stored`: integers written into the store as they are, past the command line's checks.
  explicit StartRun(std::map<std::string, std::string> environment,
                    std::vector<std::string> prefs = {}, std::map<std::string, int> stored = {})
      : app_(AppOptions{dir_.path(), {}, std::move(prefs)}) {
    for (const auto& [key, value] : stored)
      app_.engine().services().Get<platform::PreferenceStore>()->SetInt(key, value);
    app_.engine().services().Set(std::make_shared<platform::SystemLanguageService>(
        [environment = std::move(environment)](const char* name) -> std::optional<std::string> {
          auto it = environment.find(name);
          if (it == environment.end()) return std::nullopt;
          return it->second;
        }));
    platform::EventAnalytics::Install(app_.engine(), analytics);
    app_.Start("start");
    runner_ = app_.MakeRunner(out_);
  }

  void Run(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream err;
    EXPECT_EQ(runner_->Run(in, err), 0) << err.str();
  }
  platform::Engine& engine() { return app_.engine(); }
  start& controller() { return *engine().FindObjectOfType<start>(); }
  platform::Dropdown& dropdown() {
    return *engine().FindPath(kDropdown)->GetComponent<platform::Dropdown>();
  }
  std::string Label(const char* name) {
    auto* object = engine().FindPath(std::string(kWindow) + "/" + name);
    return object ? object->GetComponent<platform::Text>()->text : "<missing>";
  }
  int Clicks() {
    return engine().FindPath("Sounds/click")->GetComponent<platform::AudioSource>()->playCount;
  }
  nlohmann::json Prefs() { return app_.Prefs(); }
  // The language events reported so far.
  std::vector<std::string> LanguageEvents() {
    std::vector<std::string> events;
    for (const auto& r : analytics->reports)
      if (r.starts_with("event:{lng:")) events.push_back(r);
    return events;
  }

  std::shared_ptr<platform::FakeAnalytics> analytics = std::make_shared<platform::FakeAnalytics>();

 private:
  TempDir dir_;
  App app_;
  std::ostringstream out_;
  std::unique_ptr<ScriptRunner> runner_;
};

std::map<std::string, std::string> LangOnly(const char* locale) {
  return {{"LANG", locale}};
}

const Lang& Table() {
  static const Lang table = [] {
    Lang t;
    FillLanguageTable(t);
    return t;
  }();
  return table;
}

TEST(LanguageChoice, PreselectsTheSystemLanguageFromTheLocaleEnvironment) {
  struct Case {
    std::map<std::string, std::string> environment;
    int entry;
    const char* name;
  };
  const Case cases[] = {
      {{{"LANG", "ja_JP.UTF-8"}}, 26, "Japanese"},
      {{{"LANG", "en_GB.UTF-8"}}, 1, "English (United Kingdom)"},
      // language and region first, then the language alone
      {{{"LANG", "en_US.UTF-8"}}, 5, "English (United States)"},
      {{{"LANG", "en_AU"}}, 16, "English"},
      {{{"LANG", "en_IN"}}, 1, "English (United Kingdom)"},
      {{{"LANG", "uk_UA.UTF-8"}}, 4, "Ukrainian"},
      {{{"LANG", "pt_BR.UTF-8@euro"}}, 32, "Portuguese"},
      {{{"LANG", "nb_NO.UTF-8"}}, 30, "Norwegian"},
      {{{"LANG", "af_ZA"}}, 6, "Afrikaans"},
      {{{"LANG", "ar_EG"}}, 7, "Arabic (Saudi Arabia)"},
      {{{"LANG", "zh_CN.UTF-8"}}, 12, "Chinese"},
      {{{"LANG", "zh"}}, 12, "Chinese"},
      {{{"LANG", "zh_TW"}}, 42, "Chinese (T)"},
      {{{"LANG", "zh_HK.UTF-8"}}, 42, "Chinese (T)"},
      // no language of the list, or none at all: English (United Kingdom)
      {{{"LANG", "nl_NL.UTF-8"}}, 1, "English (United Kingdom)"},
      {{{"LANG", "C.UTF-8"}}, 1, "English (United Kingdom)"},
      {{{"LANG", "POSIX"}}, 1, "English (United Kingdom)"},
      {{}, 1, "English (United Kingdom)"},
      // LC_ALL, then LC_MESSAGES, then LANG; an empty value counts as unset
      {{{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "ja_JP"}}, 2, "German"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "ja_JP"}}, 3, "French"},
  };
  for (const Case& c : cases) {
    StartRun run(c.environment);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run.dropdown().value(), c.entry);
    EXPECT_EQ(run.dropdown().options().size(), 43u);
    EXPECT_EQ(run.Label("Loading/Dropdown_Language/Label"), c.name);
    const int row = c.entry + 1;
    EXPECT_EQ(run.Label("ttl_wnd_setting"), Table().w(row, 2, 7));
    EXPECT_EQ(run.Label("btnSaveLanguage/btn_close_txt1"), Table().w(row, 2, 10));
    EXPECT_EQ(run.Label("btnSaveLanguage/btn_close_txt2"), Table().w(row, 2, 10));
    EXPECT_EQ(run.Label("Loading/ttl_language"), Table().w(row, 2, 14));
    EXPECT_TRUE(run.engine().FindPath(kWindow)->activeInHierarchy());
    EXPECT_EQ(run.engine().scenes().activeSceneName(), "start");
  }
}

TEST(LanguageChoice, LabelsFollowTheSelectionInEnglishForALanguageWithoutTexts) {
  StartRun run(LangOnly("ru_RU.UTF-8"));
  EXPECT_EQ(run.Label("ttl_wnd_setting"), "Выберите язык");
  for (const char* select : {"select Dropdown_Language 6\n",      // Afrikaans
                             "select Dropdown_Language 5\n",      // English (United States)
                             "select Dropdown_Language 16\n"}) {  // English
    run.Run(select);
    SCOPED_TRACE(select);
    EXPECT_EQ(run.Label("ttl_wnd_setting"), "Choose the language");
    EXPECT_EQ(run.Label("btnSaveLanguage/btn_close_txt1"), "Save");
    EXPECT_EQ(run.Label("btnSaveLanguage/btn_close_txt2"), "Save");
    EXPECT_EQ(run.Label("Loading/ttl_language"), "Language");
  }
  run.Run("select Dropdown_Language 2\n");
  EXPECT_EQ(run.Label("ttl_wnd_setting"), "Sprache auswählen");
}

// A number no language has, left in the store by a damaged or foreign file, is no choice: the
// choice window asks again.
TEST(LanguageChoice, AStoredNumberOfNoLanguageAsksForTheLanguage) {
  StartRun run(LangOnly("de_DE"), {}, {{"LANGUAGE", 99}, {"LANGUAGE_TRUE", -5}});
  EXPECT_EQ(Global(run.engine()).LANGUAGE(), 0);
  EXPECT_EQ(Global(run.engine()).LANGUAGE_TRUE(), 0);
  EXPECT_TRUE(run.engine().FindPath(kWindow)->activeInHierarchy());
  EXPECT_EQ(run.Label("Loading/Dropdown_Language/Label"), "German");
  run.Run("tap btnSaveLanguage\nframes 5\n");
  EXPECT_EQ(run.Prefs()["LANGUAGE"], 3);
  EXPECT_EQ(run.Prefs()["LANGUAGE_TRUE"], 3);
}

TEST(LanguageChoice, SaveAndBackStoreTheChoiceAndLoadTheNotesScreen) {
  struct Case {
    const char* name;
    std::vector<std::string> prefs;
    std::string script;
    int language, languageTrue, clicks;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"save Russian", {}, "tap btnSaveLanguage\n", 1, 1, 1, {"event:{lng:1}"}},
      {"save Afrikaans",
       {},
       "select Dropdown_Language 6\ntap btnSaveLanguage\n",
       2,
       7,
       1,
       {"event:{lng:7}"}},
      {"save Japanese, sounds off",
       {"snd=1"},
       "select Dropdown_Language 26\ntap btnSaveLanguage\n",
       27,
       27,
       0,
       {"event:{lng:27}"}},
      {"Back", {}, "select Dropdown_Language 26\nkey escape\n", 27, 27, 0, {}},
      // one choice, one load: further taps and a held Back while it loads change nothing
      {"save twice", {}, "tap btnSaveLanguage\ntap btnSaveLanguage\n", 1, 1, 1, {"event:{lng:1}"}},
      {"save, then hold Back",
       {},
       "tap btnSaveLanguage\nkey escape 0.5\n",
       1,
       1,
       1,
       {"event:{lng:1}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartRun run(LangOnly("ru_RU"), c.prefs);
    run.Run(c.script);
    const int clicks = run.engine().scenes().activeSceneName() == "start" ? run.Clicks() : -1;
    if (clicks >= 0) {
      EXPECT_EQ(clicks, c.clicks);
    }
    run.Run("frames 5\n");
    EXPECT_EQ(run.engine().scenes().activeSceneName(), "31-05-18");
    EXPECT_EQ(run.Prefs()["LANGUAGE"], c.language);
    EXPECT_EQ(run.Prefs()["LANGUAGE_TRUE"], c.languageTrue);
    EXPECT_EQ(run.LanguageEvents(), c.events);
    // A Back still held when the notes screen arrives is not a Back there.
    EXPECT_FALSE(run.engine().FindPath("Main/Canvas/wndExit")->activeSelf());
  }
}

TEST(LanguageChoice, ASecondTapDuringTheLoadNeitherClicksNorRestartsIt) {
  StartRun run(LangOnly("en_GB"));
  run.Run("tap btnSaveLanguage\n");
  const auto first = run.controller().async;
  ASSERT_NE(first, nullptr);
  run.Run("tap btnSaveLanguage\n");
  EXPECT_EQ(run.Clicks(), 1);
  EXPECT_EQ(run.engine().scenes().activeSceneName(), "start");
  EXPECT_EQ(run.controller().async, first);
  EXPECT_GT(first->progress, 0.5f);  // the load went on rather than starting over
}

TEST(LanguageChoice, LaterLaunchHidesTheWindowAndLoadsWithoutATap) {
  StartRun run(LangOnly("ja_JP"), {"LANGUAGE=5"});
  EXPECT_FALSE(run.engine().FindPath(kWindow)->activeInHierarchy());
  EXPECT_EQ(run.dropdown().value(), 4);  // from LANGUAGE, copied into the empty LANGUAGE_TRUE
  EXPECT_EQ(run.Prefs()["LANGUAGE_TRUE"], 5);
  run.Run("frames 5\n");
  EXPECT_EQ(run.engine().scenes().activeSceneName(), "31-05-18");
  EXPECT_EQ(run.Prefs()["LANGUAGE"], 5);
}

TEST(LanguageChoice, ProgressBarGrowsWithTheLoad) {
  struct Case {
    float progress, right;
  };
  const Case cases[] = {
      {0.0f, 0.155f}, {0.5f, 0.555f}, {1.0f, 0.955f}, {-1.0f, 0.155f}, {3.0f, 0.955f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    StartRun run(LangOnly("en_GB"));
    auto* bar = run.engine().FindPath("Main/Canvas/p2")->GetComponent<platform::RectTransform>();
    const auto lowerLeft = bar->anchorMin();
    bar->SetOffsetMax({5, 5});
    run.Run("tap btnSaveLanguage\n");
    run.controller().async->progress = c.progress;
    run.engine().RunFrame(ScriptRunner::kFrame);
    EXPECT_FLOAT_EQ(bar->anchorMax().x, c.right);
    EXPECT_FLOAT_EQ(bar->anchorMax().y, 0.2765f);
    EXPECT_EQ(bar->anchorMin().x, lowerLeft.x);
    EXPECT_EQ(bar->anchorMin().y, lowerLeft.y);
    EXPECT_EQ(bar->offsetMax().x, 0.0f);
    EXPECT_EQ(bar->offsetMax().y, 0.0f);
    EXPECT_EQ(bar->offsetMin().x, 0.0f);
  }
}

}  // namespace
}  // namespace vn::test
