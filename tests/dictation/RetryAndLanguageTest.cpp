/*
 * Drives the dictation screen with scripted taps against a scripted speech service, and checks
 * resending a failed take, the language a take is sent with, long-running recognition and a reply
 * that stays away. Tests queue replies with Script, run a script of user actions, then read the
 * text field, windows, preferences, recorded requests or analytics. Replies are used up in the
 * order they were queued, so they must be scripted before the take that needs them. Preferences,
 * configuration and recognition type are passed to the Dictation constructor because they have to
 * be in place at start-up.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DictationSupport.h"
#include "platform/engine/Dropdown.h"
#include "platform/engine/GameObject.h"

namespace vn::test {
namespace {

using testing_support::ScriptedReply;

// The amplified cases check that the gain is applied once to each request and not to the kept clip
// itself. With a multiplier of 1.5, amplifying an already amplified clip would send 2.25 times the
// recording, and the two requests would differ.
TEST(SendAgain, AFailedTakeIsSentAgainWithTheSameAudio) {
  struct Case {
    const char* what;
    ScriptedReply failure;
    bool amplified;  // the request amplifies the clip it sends
  } cases[] = {
      {"service error", {500, R"({"error":{"code":500,"status":"INTERNAL"}})"}, false},
      {"quota", {429, R"({"error":{"code":429,"status":"RESOURCE_EXHAUSTED"}})"}, true},
      {"empty reply", {502, ""}, true},
  };
  for (const auto& c : cases) {
    Dictation d({.config = [&](Config& config) {
      config.useVolumeMultiplier = c.amplified;
      config.audioVolumeMultiplier = 1.5f;
    }});
    // The first reply answers the take and the second answers the resend, so swapping these two
    // lines would leave nothing to send again.
    d.peer.Script(kRecognize, c.failure);
    d.peer.Script(kRecognize, {200, Reply({{"buy milk"}})});
    d.Run(std::string(kOpenWindow) + kTake);
    ASSERT_TRUE(d.Shown(kSendAgain)) << c.what;
    EXPECT_EQ(d.Text(std::string(kSendAgain) + "/btn_send_again_txt"), "Send again");
    // A failed take must leave the field untouched, without even a separating space.
    EXPECT_EQ(d.FieldText(), "") << c.what;

    d.Run("tap btn_send_again\nsettle 10\n");
    const auto requests = d.peer.requests();
    // Fatal on a wrong count, because the next check indexes both requests.
    ASSERT_EQ(requests.size(), 2u) << c.what;
    EXPECT_EQ(AudioOf(requests[1]), AudioOf(requests[0])) << c.what;
    EXPECT_EQ(d.FieldText(), "buy milk") << c.what;
    EXPECT_FALSE(d.Shown(kError)) << c.what;
    EXPECT_TRUE(d.Shown(kWnd)) << c.what;
    // Success drops the kept take, while the counter below treats the resend as a request of its
    // own: one failure plus one success gives 2.
    EXPECT_FALSE(d.window().HasKeptTake()) << c.what;
    EXPECT_EQ(d.Prefs()["total_request"], 2) << c.what;
  }
}

// Four takes use the four replies in order: words, an empty result list, a 403 and words again.
// The second and third both show the error window, but only the 403 keeps a take and offers to
// resend it.
TEST(SendAgain, IsOfferedOnlyForATakeThatFailed) {
  Dictation d;
  d.peer.Script(kRecognize, {200, Reply({{"buy milk"}})});
  d.peer.Script(kRecognize, {200, R"({"results":[]})"});
  d.peer.Script(kRecognize, {403, "{}"});
  d.peer.Script(kRecognize, {200, Reply({{"call mum"}})});
  d.Run(std::string(kOpenWindow) + kTake + kTake);
  // An answer without words is an answer: there is nothing to send again.
  EXPECT_TRUE(d.Shown(kError));
  EXPECT_FALSE(d.Shown(kSendAgain));
  d.Run(std::string(kTake));
  EXPECT_TRUE(d.Shown(kSendAgain));
  // Recording anew replaces the failed take.
  d.Run(std::string(kTake));
  EXPECT_FALSE(d.Shown(kError));
  EXPECT_FALSE(d.window().HasKeptTake());
  // Takes that brought no words leave one separating space, not one each.
  EXPECT_EQ(d.FieldText(), "buy milk call mum");
}

TEST(SendAgain, IsLabelledInEveryTranslatedLanguage) {
  for (int language : {1, 2, 3, 4, 5, 8, 10, 13, 16, 26, 27, 28, 33, 37, 39, 40, 42, 43}) {
    Dictation d({.prefs = {"LANGUAGE=" + std::to_string(language)}});
    d.peer.Script(kRecognize, {500, "{}"});
    d.Run(std::string(kOpenWindow) + kTake);
    const std::string label = d.Text(std::string(kSendAgain) + "/btn_send_again_txt");
    EXPECT_FALSE(label.empty()) << language;
    // Language 2 is the English interface, whose label is the very text the other languages must
    // differ from.
    if (language != 2) {
      EXPECT_NE(label, "Send again") << language;
    }
  }
}

// The expected code is read from the request that was sent, so the test covers the whole way from
// the LANGUAGE_TRUE preference to the service.
TEST(RecognitionLanguage, StartUpSetsTheChosenLanguageOrKeepsTheConfiguredOne) {
  struct Case {
    std::vector<std::string> prefs;
    std::string code;
  } cases[] = {
      {{}, "en-GB"},  // not chosen yet: the configuration's language
      {{"LANGUAGE_TRUE=7"}, "af-ZA"},
      {{"LANGUAGE_TRUE=13"}, "cmn-Hans-CN"},
      {{"LANGUAGE_TRUE=21"}, "EL"},
      {{"LANGUAGE_TRUE=43"}, "cmn-Hant-TW"},
  };
  for (const auto& c : cases) {
    Dictation d({.prefs = c.prefs});
    d.peer.Script(kRecognize, {200, Reply({{"x"}})});
    d.Run(std::string(kOpenWindow) + kTake);
    ASSERT_EQ(d.peer.requests().size(), 1u);
    EXPECT_EQ(LanguageOf(d.peer.requests()[0]), c.code) << c.prefs.size();
  }
}

// Options count from 0 and LANGUAGE_TRUE from 1, so option 6 stores 7 and option 42 stores 43.
// LANGUAGE takes the same number when the interface has texts for it and falls back to 2
// otherwise, while recognition still uses the language chosen.
TEST(RecognitionLanguage, TheDropdownSetsInterfaceAndRecognitionLanguages) {
  struct Case {
    int option;
    int language, chosen;  // LANGUAGE and LANGUAGE_TRUE afterwards
    std::string code, caption;
  } cases[] = {
      {6, 2, 7, "af-ZA", "Afrikaans"},  // no interface texts: English interface
      {0, 1, 1, "ru-RU", "Русский"},
      {42, 43, 43, "cmn-Hant-TW", "Chinese (T)"},
  };
  for (const auto& c : cases) {
    Dictation d({.prefs = {"LANGUAGE=2"}});
    d.peer.Script(kRecognize, {200, Reply({{"x"}})});
    // The settings window of the screen opens and fills the dropdown.
    d.At("Main/Canvas/Msg/wndSettings")->SetActive(true);
    d.window().LoadDropDown();
    const std::string dropdown = "Main/Canvas/Msg/wndSettings/Loading/Dropdown_Language";
    auto* list = d.At(dropdown)->GetComponent<platform::Dropdown>();
    EXPECT_EQ(list->options().size(), 43u);
    // Language 2 sits at index 1, one below its number.
    EXPECT_EQ(list->value(), 1);  // LANGUAGE_TRUE was 0: it takes LANGUAGE
    EXPECT_EQ(d.Prefs()["LANGUAGE_TRUE"], 2);
    d.Run("select " + dropdown + " " + std::to_string(c.option) + "\n");
    EXPECT_EQ(d.Prefs()["LANGUAGE"], c.language) << c.option;
    EXPECT_EQ(d.Prefs()["LANGUAGE_TRUE"], c.chosen) << c.option;
    EXPECT_EQ(d.Text(dropdown + "/Label"), c.caption) << c.option;
    d.At("Main/Canvas/Msg/wndSettings")->SetActive(false);
    d.Run(std::string(kOpenWindow) + kTake);
    ASSERT_EQ(d.peer.requests().size(), 1u);
    EXPECT_EQ(LanguageOf(d.peer.requests()[0]), c.code) << c.option;
    // Opening the settings again registers the handler once and keeps the choice.
    d.window().LoadDropDown();
    EXPECT_EQ(list->value(), c.option);
    // A second handler would make one selection run the language change twice.
    EXPECT_EQ(list->onValueChanged.size(), 1u);
  }
}

// The first reply only names the operation; its result is then polled under that name, once
// unfinished and once done. The first alternative of each result is joined with a space, giving
// "buy milk and bread", and the spare "by milk" goes on the line after it.
TEST(LongRunning, TheFinishedOperationsWordsAreAppendedLikeATakes) {
  struct Case {
    const char* what;
    std::string operation;
    std::string field;
    bool error;
  } cases[] = {
      {"two results",
       R"({"name":"op1","done":true,"response":{"results":[)"
       R"({"alternatives":[{"transcript":"buy milk"},{"transcript":"by milk"}]},)"
       R"({"alternatives":[{"transcript":"and bread"}]}]}})",
       "buy milk and bread\nDetected alternative: by milk, ", false},
      {"no results", R"({"name":"op1","done":true,"response":{}})", "", true},
      {"a result without alternatives", R"({"name":"op1","done":true,"response":{"results":[{}]}})",
       "", true},
  };
  for (const auto& c : cases) {
    Dictation d({.recognitionType = GoogleNetworkType::SPEECH_LONGRECOGNIZE});
    d.peer.Script("/v1/speech:longrunningrecognize", {200, R"({"name":"op1"})"});
    d.peer.Script("/v1/operations/op1", {200, R"({"name":"op1","done":false})"});
    d.peer.Script("/v1/operations/op1", {200, c.operation});
    d.Run(std::string(kOpenWindow) + kTake);
    EXPECT_EQ(d.FieldText(), c.field) << c.what;
    EXPECT_EQ(d.Shown(kError), c.error) << c.what;
    if (c.error) {
      // Both error cases show this same text, although only one of them fails while the reply is
      // being read.
      EXPECT_EQ(d.Text(kErrorText), "\nSpeech Recognition succeeded! Words are no detected.\n")
          << c.what;
    }
    // Only a reply that could not be read is reported as an exception.
    bool exception = false;
    for (const auto& report : AnalyticsOf(d.dataDir()))
      exception |= report.rfind("{record exception!!!:std::out_of_range: ", 0) == 0;
    // The case's label doubles as its key here, so renaming it in the table also means changing
    // this line. The std::string makes this a comparison of text rather than of pointers.
    EXPECT_EQ(exception, std::string(c.what) == "a result without alternatives") << c.what;
  }
}

TEST(Settle, StopsTheScriptWhenAReplyDoesNotComeInTime) {
  // Declared before the Dictation that connects to it, so it is destroyed after it.
  testing_support::SilentPeer silent;
  Dictation d({.baseUrl = silent.base()});
  std::string err;
  EXPECT_EQ(d.RunCode(std::string(kOpenWindow) +
                          "tap btn_again\nframes 10\ntap btn_send\nsettle 0.5\nprefs\n",
                      err),
            2);
  EXPECT_NE(err.find("script line 6: settle: still pending after 0.5 s: "), std::string::npos)
      << err;
  EXPECT_NE(err.find("speech: 1 request(s)"), std::string::npos) << err;
  // Nothing pending: it returns at once.
  Dictation idle;
  EXPECT_EQ(idle.RunCode("settle 0.2\n", err), 0) << err;
}

}  // namespace
}  // namespace vn::test
