#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "DictationSupport.h"
#include "platform/android/DesktopActivity.h"
#include "platform/android/ShareCommand.h"
#include "platform/engine/Text.h"
#include "screen/UI.h"
#include "services/AdsTestSupport.h"

namespace vn::test {
namespace {

constexpr const char* kExit = "Main/Canvas/wndExit";
constexpr const char* kSettings = "Main/Canvas/Msg/wndSettings";
constexpr const char* kMainLabel = "Main/Canvas/TopButton/bgImage/btnMain/btnMaintxt";
constexpr const char* kAddCategory = "Main/Canvas/CatList/btn_add_cat/btn_add_cat_txt1";
// The first category, then its first note.
constexpr const char* kOpenNote = "tap 0000Category\ntap 0000Category\n";

UI& Screen(Dictation& d) {
  return *d.engine().FindObjectOfType<UI>();
}

TEST(BackKey, HeldDownWalksBackOneStepPerThreeTenthsOfASecond) {
  struct Case {
    const char* hold;
    State state;
    bool exitShown;
  };
  const Case cases[] = {
      {"key escape\n", State::notes, false},
      {"key escape 0.35\n", State::categories, false},
      {"key escape 0.65\n", State::categories, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hold);
    Dictation d;
    d.Run(std::string(kOpenNote) + "frames 20\n" + c.hold);
    EXPECT_EQ(Screen(d).state, c.state);
    EXPECT_EQ(d.Shown(kExit), c.exitShown);
    EXPECT_EQ(d.Prefs()["total_request"], 0) << "a press with nothing recording sends nothing";
  }
}

TEST(BackKey, FromANoteReopensItsCategoryThroughTheSubButton) {
  Dictation d;
  d.Run("tap 0001Category\ntap 0000Category\nkey escape\n");
  EXPECT_EQ(Screen(d).state, State::notes);
  EXPECT_EQ(Screen(d).cat_index, 1);
  EXPECT_EQ(Screen(d).wndTextSub->text, "For notes");
}

// One Back closes the topmost window only: the recording or error window over a category's
// notes closes and the category stays open; the next Back leaves it.
TEST(BackKey, OverACategoryClosesOnlyTheWindowOnTop) {
  for (const char* window : {kWnd, kError}) {
    SCOPED_TRACE(window);
    Dictation d;
    d.peer.Script(kRecognize, {500, "{}"});
    d.Run(kOpenWindow);
    if (std::string(window) == kError) d.Run(kTake);
    ASSERT_TRUE(d.Shown(window));
    d.Run("key escape\n");
    EXPECT_FALSE(d.Shown(kWnd));
    EXPECT_FALSE(d.Shown(kError));
    EXPECT_EQ(Screen(d).state, State::notes);
    EXPECT_TRUE(d.Shown("Main/Canvas/NotesList"));
    d.Run("wait 0.3\nkey escape\n");
    EXPECT_EQ(Screen(d).state, State::categories);
  }
}

TEST(BackKey, ClosesTheRecordingWindowBeforeOfferingToQuit) {
  Dictation d;
  // The recording window left open over the category list.
  d.Run(std::string(kOpenWindow) + "tap btnMain\n");
  ASSERT_TRUE(d.Shown(kWnd));
  d.Run("key escape\n");
  EXPECT_FALSE(d.Shown(kWnd));
  EXPECT_FALSE(d.Shown(kExit));
  d.Run("wait 0.3\nkey escape\n");
  EXPECT_TRUE(d.Shown(kExit));
  EXPECT_EQ(d.Text(std::string(kExit) + "/EditPan/ttl_wnd_edit"), "Quit");
  EXPECT_EQ(d.Text(std::string(kExit) + "/EditPan/btnSave/btnSave_txt1"), "Quit");
  EXPECT_EQ(d.Text(std::string(kExit) + "/EditPan/btnCancel/btnCancel_txt1"), "Cancel");
  EXPECT_EQ(d.FieldText(std::string(kExit) + "/EditPan/TMPInputField"),
            "Do you really want to quit?");
  d.Run("tap btnCancel\n");
  EXPECT_FALSE(d.Shown(kExit));
}

TEST(SettingsWindow, NamesTheRecognizerInUseButNeverItsKey) {
  struct Case {
    std::string baseUrl;  // empty: the loopback peer
    std::string shown;    // after "Speech service at "
  } cases[] = {
      {"", ""},
      {"https://speech.example.org/?key=test-key", "https://speech.example.org/?key=***"},
  };
  for (const auto& c : cases) {
    Dictation d({.baseUrl = c.baseUrl});
    d.Run("tap btnSettings\n");
    EXPECT_EQ(d.Text(std::string(kSettings) + "/Loading/recognizer"),
              "Speech service at " + (c.shown.empty() ? d.peer.base() : c.shown));
  }
}

TEST(SettingsWindow, ShowsTheRequestCountAndRelabelsTheScreenOnlyWhenClosed) {
  Dictation d;
  d.Run("tap btnSettings\n");
  EXPECT_EQ(Screen(d).state, State::settings);
  EXPECT_TRUE(d.Shown(kSettings));
  EXPECT_EQ(d.Text(std::string(kSettings) + "/Loading/total_num"), "0");  // fresh install
  EXPECT_EQ(d.Text(std::string(kSettings) + "/Loading/ttl_wnd_setting"), "Information");
  EXPECT_EQ(d.Text(std::string(kSettings) + "/Loading/btnCloseSettings/btn_close_txt1"), "Close");

  // Russian chosen, then Back: the main label follows, the add-category label does not yet.
  d.Run("select Dropdown_Language 0\nkey escape\n");
  EXPECT_EQ(Screen(d).state, State::categories);
  EXPECT_FALSE(d.Shown(kSettings));
  EXPECT_EQ(d.Text(kMainLabel), "Категории");
  EXPECT_EQ(d.Text(kAddCategory), "Add category");

  d.Run("tap btnSettings\n");
  EXPECT_EQ(d.Text(std::string(kSettings) + "/Loading/ttl_wnd_setting"), "Информация");
  EXPECT_EQ(d.Text(std::string(kSettings) + "/Loading/total"), "Всего запросов:");
  EXPECT_EQ(d.Text(std::string(kSettings) + "/Loading/total_num"), "0");  // Back sends nothing
  EXPECT_EQ(d.Text(std::string(kSettings) + "/Loading/btnCloseSettings/btn_close_txt1"), "Закрыть");
  d.Run("tap btnCloseSettings\n");
  EXPECT_FALSE(d.Shown(kSettings));
  EXPECT_EQ(d.Text(kAddCategory), "Добавить категорию");

  // Back to English: the window's own texts return.
  d.Run("tap btnSettings\nselect Dropdown_Language 1\ntap btnCloseSettings\ntap btnSettings\n");
  EXPECT_EQ(d.Text(std::string(kSettings) + "/Loading/ttl_wnd_setting"), "Information");
  EXPECT_EQ(d.Text(std::string(kSettings) + "/Loading/total"), "Total requests:");
}

TEST(SettingsWindow, ItsOwnTextsAreInTheInterfaceLanguage) {
  struct Case {
    int entry;
    const char* title;
    const char* total;
    const char* service;  // before the address
  } cases[] = {
      {2, "Informationen", "Anfragen insgesamt:", "Spracherkennungsdienst: "},
      {26, "情報", "リクエスト総数:", "音声認識サービス: "},
      {6, "Information", "Total requests:", "Speech service at "},  // Afrikaans: in English
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Dictation d;
    d.Run("tap btnSettings\nselect Dropdown_Language " + std::to_string(c.entry) +
          "\ntap btnCloseSettings\ntap btnSettings\n");
    EXPECT_EQ(d.Text(std::string(kSettings) + "/Loading/ttl_wnd_setting"), c.title);
    EXPECT_EQ(d.Text(std::string(kSettings) + "/Loading/total"), c.total);
    EXPECT_EQ(d.Text(std::string(kSettings) + "/Loading/recognizer"), c.service + d.peer.base());
  }
}

TEST(Sharing, SendsOnlyTextLongEnoughWithItsSubjectAndAlwaysSounds) {
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  // 19 letters, then a character beyond the basic plane at code units 20 and 21.
  const std::string pair = "abcdefghijklmnopqrs\xF0\x9F\x98\x80tail";
  struct Case {
    const char* name;
    bool fromNote;
    std::string script;
    std::optional<std::pair<std::string, std::string>> shared;  // subject, text
  };
  const std::string kNoteTitle = "(the note's title)";
  const Case cases[] = {
      {"note of one character", true, "type tmp_note \"x\"\ntap btnShareNote\n", std::nullopt},
      {"note of two characters", true, "type tmp_note \"xy\"\ntap btnShareNote\n",
       std::pair{kNoteTitle, std::string("xy")}},
      {"dictation, empty", false, "tap btnShareRecord\n", std::nullopt},
      {"dictation of 5, no title", false, "type TMPInputFieldTxt \"hello\"\ntap btnShareRecord\n",
       std::pair{std::string("hello"), std::string("hello")}},
      {"dictation of 30, no title", false,
       "type TMPInputFieldTxt \"" + thirty + "\"\ntap btnShareRecord\n",
       std::pair{std::string("abcdefghijklmnopqrst"), thirty}},
      {"dictation with a title", false,
       "type TMPInputFieldTxt \"" + thirty +
           "\"\ntype TMPInputFieldTtl \"Mine\"\ntap btnShareRecord\n",
       std::pair{std::string("Mine"), thirty}},
      {"pair at the cut", false, "type TMPInputFieldTxt \"" + pair + "\"\ntap btnShareRecord\n",
       std::pair{std::string("abcdefghijklmnopqrs"), pair}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dictation d;
    d.Run(c.fromNote ? kOpenNote : kOpenWindow);
    const int before = d.Played("save2");
    const std::string printed = d.Run(c.script + "shares\n");
    EXPECT_EQ(d.Played("save2"), before + 1);
    if (!c.shared) {
      EXPECT_EQ(printed, "");
      continue;
    }
    const std::string subject =
        c.shared->first == kNoteTitle
            ? Screen(d).ndata._Cat->at(0)._Note->at(0).shorttext.value_or("")
            : c.shared->first;
    EXPECT_EQ(printed,
              nlohmann::json({{"subject", subject}, {"text", c.shared->second}}).dump() + "\n");
  }
}

TEST(Sharing, AShareCommandThatCannotStartIsLoggedAndTheAppGoesOn) {
  Dictation d;
  auto activity = std::dynamic_pointer_cast<platform::DesktopActivity>(
      d.engine().services().Get<platform::Activity>());
  ASSERT_NE(activity, nullptr);
  activity->SetShareSink(std::make_shared<platform::ShareCommand>(
      std::vector<std::string>{"/nonexistent/share", "{text}"}));
  d.engine().log().TakeNew();
  d.Run(std::string(kOpenWindow) + "type TMPInputFieldTxt \"hello\"\ntap btnShareRecord\n");
  bool logged = false;
  for (const auto& line : d.engine().log().TakeNew())
    logged = logged || line.find("share failed") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_TRUE(d.Shown(kWnd));
}

TEST(Quitting, LeavesAtOnceOrAfterTheInterstitial) {
  for (const bool withAd : {false, true}) {
    SCOPED_TRACE(withAd ? "interstitial" : "no interstitial");
    TempDir dir;
    AdsRun run(dir.path(), {"LANGUAGE=2"});
    // Without a microphone the first Back closes the error window that says so; the second
    // shows the exit window. Each stops the recording window, which may show an interstitial
    // itself, so the ad loads only once the exit window is up.
    ASSERT_EQ(run.Run("key escape\nwait 0.35\nkey escape\n"), 0) << run.errors;
    ASSERT_TRUE(run.app.engine().FindPath(kExit)->activeSelf());
    if (withAd) run.ad().Load();
    run.Log();
    // The run stops with the app: the line after the quit button never runs.
    EXPECT_EQ(run.Run("tap btnSave\nno-such-command\n"), withAd ? 2 : 0) << run.errors;
    EXPECT_FALSE(run.app.engine().FindPath(kExit)->activeSelf());
    if (!withAd) {
      EXPECT_TRUE(run.app.engine().quitting());
      const auto log = run.Log();
      EXPECT_NE(std::find(log.begin(), log.end(), "activity finished"), log.end());
      continue;
    }
    EXPECT_FALSE(run.app.engine().quitting());
    EXPECT_EQ(run.ad().shows, 1);
    EXPECT_EQ(run.manager().level, "exit");
    run.ad().Close();
    EXPECT_EQ(run.Run("frames 2\nno-such-command\n"), 0) << run.errors;
    EXPECT_TRUE(run.app.engine().quitting());
  }
}

}  // namespace
}  // namespace vn::test
