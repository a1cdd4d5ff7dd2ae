/*
 * Drives the recording window of the running app with short tap scripts and checks what a person
 * would see: the note text, the coloured strip, the enabled buttons and the error window, along
 * with saved notes, counters and analytics. A test usually scripts the peer's replies first, then
 * opens the window and records takes, each of which uses up the next reply. Most cases build a
 * Dictation of their own, because text, counters and messages carry over from take to take within
 * one. The client's restart event and the microphone are also driven directly where a take alone
 * would not reach them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "DictationSupport.h"
#include "audio/WavFixture.h"
#include "notes/NotesXmlReader.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"
#include "speech/VoxClient.h"

namespace vn::test {
namespace {

// The first alternative of each result is the text, joined by single spaces; the others are
// gathered behind one label, each followed by a comma and a space. With "buy milk"/"by milk" and
// "and bread"/"in bread" the field reads "buy milk and bread", then on the next line "Detected
// alternative: by milk, in bread, ". A later take goes on after a space, or on a new line if the
// text ends in such guesses.
TEST(Dictation, RepliesAreAppendedToTheNoteText) {
  struct Case {
    const char* what;
    std::vector<std::string> replies;  // one per take, in order
    std::string field;
  } cases[] = {
      {"one result, one alternative: no label", {Reply({{"buy milk"}})}, "buy milk"},
      {"two results: the take's two stretches, one after the other",
       {Reply({{"buy milk"}, {"and bread"}})},
       "buy milk and bread"},
      {"a later stretch that begins with a space",
       {Reply({{"buy milk"}, {" and bread"}})},
       "buy milk and bread"},
      {"the other alternatives of every result after the label",
       {Reply({{"buy milk", "by milk"}, {"and bread", "in bread"}})},
       "buy milk and bread\nDetected alternative: by milk, in bread, "},
      {"two takes: one space between, none before the first",
       {Reply({{"buy milk"}}), Reply({{"call mum"}})},
       "buy milk call mum"},
      {"a take after a line of guesses starts a line of its own",
       {Reply({{"buy milk", "by milk"}}), Reply({{"call mum"}})},
       "buy milk\nDetected alternative: by milk, \ncall mum"},
      {"a first result without alternatives keeps the later words",
       {R"({"results":[{},{"alternatives":[{"transcript":"call mum"}]}]})"},
       "call mum"},
  };
  for (const auto& c : cases) {
    Dictation d;
    for (const auto& reply : c.replies) d.peer.Script(kRecognize, {200, reply});
    std::string script = kOpenWindow;
    // Every take settles before the next one starts, so the replies are used in the listed order
    // and the text grows in that order too.
    for (size_t i = 0; i < c.replies.size(); ++i) script += kTake;
    d.Run(script);
    EXPECT_EQ(d.FieldText(), c.field) << c.what;
    EXPECT_EQ(d.peer.requests().size(), c.replies.size()) << c.what;
    // A hidden error window, no loading sign and a green strip together show that the window is
    // ready for another take.
    EXPECT_FALSE(d.Shown(kError)) << c.what;
    EXPECT_FALSE(d.Shown(std::string(kWnd) + "/loading")) << c.what;
    EXPECT_EQ(d.At(kStrip)->GetComponent<platform::Image>()->sprite, "green_line") << c.what;
  }
}

TEST(Dictation, ControlsFollowTheTake) {
  Dictation d;
  // The delay keeps the reply away long enough for the state between stop and answer to be
  // checked; an instant reply could turn the strip green before the yellow is seen.
  d.peer.Script(kRecognize, {200, Reply({{"buy milk"}}), std::chrono::milliseconds(300)});
  auto strip = [&] { return d.At(kStrip)->GetComponent<platform::Image>()->sprite; };
  auto enabled = [&](const char* button) {
    return d.At(std::string(kWnd) + "/" + button)->GetComponent<platform::Button>()->interactable;
  };
  d.Run(kOpenWindow);
  EXPECT_EQ(strip(), "green_line");
  EXPECT_TRUE(enabled("btn_again"));
  EXPECT_FALSE(enabled("btn_send"));
  d.Run("tap btn_again\nframes 5\n");
  EXPECT_EQ(strip(), "red_line");
  EXPECT_FALSE(enabled("btn_again"));
  EXPECT_TRUE(enabled("btn_send"));
  // Saving is blocked while a take records and is possible again once the reply is in.
  EXPECT_FALSE(enabled("btn_create"));
  d.Run("tap btn_send\n");
  EXPECT_EQ(strip(), "yellow_line");
  EXPECT_FALSE(enabled("btn_send"));
  EXPECT_TRUE(d.Shown(std::string(kWnd) + "/loading"));
  d.Run("settle 10\n");
  EXPECT_EQ(strip(), "green_line");
  EXPECT_TRUE(enabled("btn_again"));
  EXPECT_TRUE(enabled("btn_create"));
  EXPECT_FALSE(enabled("btn_send"));
  EXPECT_FALSE(d.Shown(std::string(kWnd) + "/loading"));
}

// A failure reads as the service's own words, or the status and its reason; never as the
// reply's JSON, and never with the key a reply may echo. A reply without words, silence or
// noise, is the no-words message. Each comes below the ones before, and the newest is in view.
TEST(Dictation, FailuresAndRepliesWithoutWordsReadAsSentencesOneBelowTheOther) {
  // Each message both starts and ends with a line break, so two in a row are separated by an empty
  // line.
  const std::string failed = "\nSpeech Recognition failed with error: ";
  const std::string noWords = "\nSpeech Recognition succeeded! Words are no detected.\n";
  struct Case {
    const char* what;
    testing_support::ScriptedReply reply;
    std::string shown;
  } cases[] = {
      {"the service's message",
       {403, R"({"error":{"code":403,"message":"The request is missing a valid API key.",)"
             R"("status":"PERMISSION_DENIED"}})"},
       failed + "The request is missing a valid API key.\n"},
      {"no message: the status and its reason",
       {403, R"({"error":{"code":403,"status":"PERMISSION_DENIED"}})"},
       failed + "HTTP 403 (Forbidden)\n"},
      {"a page that is no JSON",
       {502, "<html><body>Bad gateway</body></html>"},
       failed + "HTTP 502 (Bad Gateway)\n"},
      {"the key echoed back",
       {400, R"({"error":{"code":400,"message":"Bad address /v1/speech:recognize?key=test-key"}})"},
       failed + "Bad address /v1/speech:recognize?key=***\n"},
      {"silence", {200, R"({"requestId":"31","totalBilledTime":"3s"})"}, noWords},
      {"an empty object", {200, "{}"}, noWords},
      {"no results", {200, R"({"results":[]})"}, noWords},
  };
  Dictation d;
  // One Dictation serves all the cases, so the replies are queued in the order of the table and
  // each take below draws the next one.
  for (const auto& c : cases) d.peer.Script(kRecognize, c.reply);
  std::string expected;
  d.Run(kOpenWindow);
  for (const auto& c : cases) {
    d.Run(std::string(kTake));
    // The window keeps its earlier messages, so the expected text is the sum of the cases up to
    // this one; reordering the table changes what every later case expects.
    expected += c.shown;
    EXPECT_TRUE(d.Shown(kError)) << c.what;
    EXPECT_EQ(d.Text(kErrorTitle), "Recognition error") << c.what;
    EXPECT_EQ(d.Text(kErrorText), expected) << c.what;
    const auto* message = d.At(kErrorText)->GetComponent<platform::Text>();
    EXPECT_EQ(message->scrollOffset, platform::Text::kScrollToEnd) << c.what << ": newest in view";
    // Closing the window does not clear its text. It does make the next round's check meaningful:
    // the window has to open again for the new failure.
    d.Run("tap btn_close\n");
  }
  // Neither a failure nor a reply without words may leave anything in the note.
  EXPECT_EQ(d.FieldText(), "");
}

// The messages read in the interface's direction, whatever the service's words inside them.
TEST(Dictation, FailuresReadInTheDirectionOfTheInterface) {
  const std::pair<int, platform::TextDirection> cases[] = {
      {2, platform::TextDirection::LeftToRight},
      {8, platform::TextDirection::RightToLeft},
  };
  for (const auto& [language, direction] : cases) {
    // The support class puts its default LANGUAGE=2 in front of these preferences, so the test
    // depends on the later entry taking effect.
    Dictation d({.prefs = {"LANGUAGE=" + std::to_string(language)}});
    d.peer.Script(kRecognize, {400, R"({"error":{"code":400,"message":"Invalid audio"}})"});
    d.Run(std::string(kOpenWindow) + kTake);
    const auto* message = d.At(kErrorText)->GetComponent<platform::Text>();
    EXPECT_EQ(message->direction, direction) << language;
    EXPECT_TRUE(message->text.ends_with("Invalid audio\n")) << message->text;
    // A brace would mean that the reply's raw JSON had reached the user.
    EXPECT_EQ(message->text.find('{'), std::string::npos) << message->text;
  }
}

TEST(Dictation, SavingHandsTheTextToTheOpenCategory) {
  Dictation d;
  d.peer.Script(kRecognize, {200, Reply({{"please call the dentist tomorrow"}})});
  // Saving with an empty field is refused: the sound "wrong" plays once, the window stays open and
  // the notes file gains no such note.
  d.Run(std::string(kOpenWindow) + "tap btn_create\n");
  EXPECT_EQ(d.Played("wrong"), 1);
  EXPECT_TRUE(d.Shown(kWnd));
  EXPECT_EQ(d.FileBytes().find("dentist"), std::string::npos);

  // The same window is used on after the refusal, so this also shows that a refused save does not
  // block the next one.
  d.Run(std::string(kTake) + "tap btn_create\n");
  EXPECT_FALSE(d.Shown(kWnd));
  EXPECT_EQ(d.FieldText(), "");
  const NotesData saved = ReadNotesXml(d.FileBytes());
  // The script opened the first category, so the note belongs in entry 0, and a new note goes to
  // the end of its list. The reference points into saved, which must stay alive while it is used.
  const auto& notes = *(*saved._Cat)[0]._Note;
  EXPECT_EQ(notes.back().fulltext, "please call the dentist tomorrow");
  // The short text is the first 20 characters of the full one, cut even in the middle of a word:
  // "dentist" becomes "dent".
  EXPECT_EQ(notes.back().shorttext, "please call the dent");
  EXPECT_TRUE(d.Shown("Main/Canvas/NotesList"));
}

TEST(Dictation, OneDictationReportsItsMilestonesAndCountsTheRequest) {
  Dictation d;
  d.peer.Script(kRecognize, {200, Reply({{"buy milk"}})});
  d.Run(std::string(kOpenWindow) + kTake + "tap btn_create\n");
  // The whole list is compared, so a missing, repeated or reordered report fails as well as a
  // wrong one.
  EXPECT_EQ(AnalyticsOf(d.dataDir()),
            (std::vector<std::string>{"1_request_start", "1_request_stop", "{total_request:1}",
                                      "1_create_note"}));
  EXPECT_EQ(d.Prefs()["total_request"], 1);
}

// Stop, Back and the windows' close controls end a take that records; with nothing recording
// there is no request, so nothing is counted, reported, sent or waited for, and no interstitial.
TEST(Dictation, AStopWithNothingRecordedDoesNothing) {
  struct Case {
    const char* what;
    std::string script;
  } cases[] = {
      {"stop in the ready state", std::string(kOpenWindow) + "tap btn_send\n"},
      {"Back over the window", std::string(kOpenWindow) + "key escape\n"},
      {"the window's close control", std::string(kOpenWindow) + "tap btn_close_wnd\n"},
      {"Back after a take was answered",
       std::string(kOpenWindow) + kTake + "frames 30\nkey escape\n"},
  };
  for (const auto& c : cases) {
    // The counter starts at 9, so a stop that wrongly counted a request would show as 10.
    Dictation d({.prefs = {"total_request=9"}});
    d.peer.Script(kRecognize, {200, Reply({{"buy milk"}})});
    d.Run(c.script + "frames 5\n");
    // In the first three cases nothing is recorded and the count should stay at 9. The last case
    // has one answered take, so 10 is right there, and the Back that follows must not add another.
    const size_t takes = d.peer.requests().size();
    EXPECT_EQ(d.Prefs()["total_request"], 9 + static_cast<int>(takes)) << c.what;
    const auto reports = AnalyticsOf(d.dataDir());
    // The answered take reports its stop once; pressing Back afterwards must not report it a
    // second time.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "9_request_stop"), takes ? 1 : 0)
        << c.what;
    EXPECT_EQ(d.At(kStrip)->GetComponent<platform::Image>()->sprite, "green_line") << c.what;
    EXPECT_FALSE(d.Shown(std::string(kWnd) + "/loading")) << c.what;
    EXPECT_TRUE(
        d.At(std::string(kWnd) + "/btn_again")->GetComponent<platform::Button>()->interactable)
        << c.what;
    EXPECT_FALSE(
        d.At(std::string(kWnd) + "/btn_send")->GetComponent<platform::Button>()->interactable)
        << c.what;
    // RunCode is used instead of Run so that the script's error text can be shown next to the name
    // of the case.
    std::string err;
    EXPECT_EQ(d.RunCode("settle 1\n", err), 0) << c.what << ": nothing may be left pending " << err;
  }
}

// Stop is there to press only while a take records.
TEST(Dictation, StopIsEnabledOnlyWhileATakeRecords) {
  Dictation d;
  d.peer.Script(kRecognize, {200, Reply({{"buy milk"}})});
  auto stop = [&] {
    return d.At(std::string(kWnd) + "/btn_send")->GetComponent<platform::Button>()->interactable;
  };
  d.Run(kOpenWindow);
  EXPECT_FALSE(stop()) << "ready";
  d.Run("tap btn_again\nframes 5\n");
  EXPECT_TRUE(stop()) << "recording";
  // The category stays open when the window closes, so btnAddNote alone opens it again. Stop must
  // not come back enabled from the earlier take.
  d.Run("tap btn_send\nsettle 10\ntap btn_close_wnd\ntap btnAddNote\n");
  EXPECT_FALSE(stop()) << "opened again after a take";
}

TEST(Dictation, TheTextFieldScalesWithTheScreenAndIsLabelledInTheInterfaceLanguage) {
  struct Case {
    int width;
    int language;
    float fontSize;
    std::string placeholder, save;
  } cases[] = {
      {1080, 2, 72, "Press the 'Start recording ' button and start talking.", "Save note"},
      {720, 2, 48, "Press the 'Start recording ' button and start talking.", "Save note"},
      {720, 1, 48, "Нажмите на кнопку\n 'Начать запись'\n и начните говорить.",
       "Сохранить заметку"},
  };
  for (const auto& c : cases) {
    Dictation d({.prefs = {"LANGUAGE=" + std::to_string(c.language)}});
    // The width is changed after the app has started but before the window opens, so the size has
    // to follow the screen as it is then. The font scales in proportion to the width: 72 at 1080
    // gives 72 * 720 / 1080 = 48 at 720.
    d.engine().screen().width = c.width;
    d.Run(kOpenWindow);
    const std::string area = std::string(kField) + "/Text Area/";
    // The placeholder and the typed text must have the same size, or the text would jump when the
    // first words replace the hint.
    for (const char* part : {"Placeholder", "Text"})
      EXPECT_EQ(d.At(area + part)->GetComponent<platform::Text>()->fontSize, c.fontSize)
          << c.width << " " << part;
    EXPECT_EQ(d.Text(area + "Placeholder"), c.placeholder);
    EXPECT_EQ(d.Text(std::string(kWnd) + "/btn_create/btn_create_txt1"), c.save);
  }
}

TEST(Dictation, WithoutAMicrophoneTheErrorWindowOpensAtStartUp) {
  struct Case {
    int language;
    std::string message, title;
  } cases[] = {
      {2, "Could not detect microphone. Please restart the application.",
       "The microphone is not defined."},
      {1, "Не удалось определить микрофон. Пожалуйста, перезапустите приложение.",
       "Микрофон не определен."},
  };
  for (const auto& c : cases) {
    Dictation d({.prefs = {"LANGUAGE=" + std::to_string(c.language)}, .microphone = false});
    // No script has run yet, so it is the app's start itself that opened the window.
    EXPECT_TRUE(d.Shown(kError));
    EXPECT_EQ(d.Text(kErrorText), c.message);
    EXPECT_EQ(d.Text(kErrorTitle), c.title);
    // There is no take to send again, so that button stays hidden.
    EXPECT_FALSE(d.Shown(kSendAgain));
    // Start, on the recording window or the error window's repeat button, only says again that
    // there is no microphone: nothing records, nothing waits, start stays ready for a later one.
    d.Run(kOpenWindow);
    for (const char* start : {"tap btn_again\n", "tap btn_repeat\n"}) {
      // Stop is tapped too, although it is disabled: a start that failed must leave nothing behind
      // for it to send. The error window is still open after the first round, which is where the
      // second round finds btn_repeat.
      d.Run(std::string(start) + "frames 5\ntap btn_send\nframes 5\n");
      EXPECT_TRUE(d.peer.requests().empty()) << start;
      EXPECT_TRUE(d.Shown(kError)) << start;
      EXPECT_EQ(d.Text(kErrorText), c.message) << start;
      EXPECT_EQ(d.At(kStrip)->GetComponent<platform::Image>()->sprite, "green_line") << start;
      EXPECT_FALSE(d.Shown(std::string(kWnd) + "/loading")) << start;
      EXPECT_TRUE(
          d.At(std::string(kWnd) + "/btn_again")->GetComponent<platform::Button>()->interactable)
          << start;
      EXPECT_FALSE(
          d.At(std::string(kWnd) + "/btn_send")->GetComponent<platform::Button>()->interactable)
          << start;
      // A start that could not record must not count as a request.
      EXPECT_EQ(d.Prefs()["total_request"], 0) << start;
    }
  }
}

// While the offline recognizer restarts, the window says why the take waits, and stops saying so
// once it is back; over the category list, with no take of the window's own, it says nothing.
TEST(Dictation, TheWindowSaysWhileTheOfflineRecognizerRestarts) {
  Dictation d;
  const std::string busy = "Main/Canvas/Msg/wndLoading";
  // The event is raised by hand on the client, so the test needs no real restart. The frame after
  // it lets the screen take up the change before it is checked.
  auto restarting = [&](bool r) {
    VoxClient::_Instance(d.engine())->RecognizerRestartingEvent.Raise(r);
    d.Run("frames 1\n");
  };
  restarting(true);
  EXPECT_FALSE(d.Shown(busy)) << "no recording window open";
  // Ends the first restart before the window opens, so that the message seen later comes from the
  // second one.
  restarting(false);
  d.Run(kOpenWindow);
  restarting(true);
  EXPECT_TRUE(d.Shown(busy));
  EXPECT_EQ(d.Text(busy + "/Loading/wndLoadingText"),
            "Please wait: the offline recognizer is restarting.");
  restarting(false);
  EXPECT_FALSE(d.Shown(busy));
  // The end of the restart removes just the message; the recording window beneath it stays open.
  EXPECT_TRUE(d.Shown(kWnd));
}

TEST(Dictation, AMicrophoneGivenToTheScriptServesTheNextTake) {
  // Declared before the Dictation, and so destroyed after it: the folder with the recording
  // outlives the app that uses it.
  TempDir wavs;
  std::vector<std::int16_t> pcm;
  // The ramp stays between -0.5 and 0.5, so scaling by 32767 gives at most about 16383 either way
  // and cannot overflow 16 bits.
  for (float v : Speech()) pcm.push_back(static_cast<std::int16_t>(v * 32767));
  testing_support::WriteFile(wavs / "speech.wav", testing_support::MakeWav(pcm, 1, 16000));
  Dictation d({.microphone = false});
  d.peer.Script(kRecognize, {200, Reply({{"buy milk"}})});
  // The app starts without a microphone, so the take can only come from the file. The mic command
  // goes first because the recording needs it once btn_again is tapped.
  d.Run("mic " + (wavs / "speech.wav").string() + "\n" + kOpenWindow + kTake);
  EXPECT_EQ(d.FieldText(), "buy milk");
}

}  // namespace
}  // namespace vn::test
