/*
 * Checks how text leaves the app: locale names, mailto links, the program started for a share, the
 * activity that passes intents to a sink, and the settings that choose the command. Tests of pure
 * functions compare tables of inputs and results. Those that start a program have it write to a
 * scratch file and poll that file, since the output may appear after Share has returned.
 */
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/SettingsFile.h"
#include "app/ShareSettings.h"
#include "notes/NotesTestSupport.h"
#include "platform/android/DesktopActivity.h"
#include "platform/android/Intent.h"
#include "platform/android/Mailto.h"
#include "platform/android/ShareCommand.h"
#include "platform/android/SystemLanguage.h"
#include "platform/engine/Engine.h"

namespace vn::test {
namespace {

using namespace platform;

Intent SendIntent(const std::string& subject, const std::string& text) {
  Intent intent;
  intent.setAction(Intent::ACTION_SEND);
  intent.setType("text/plain");
  intent.putExtra(Intent::EXTRA_SUBJECT, subject);
  intent.putExtra(Intent::EXTRA_TEXT, text);
  return intent;
}

TEST(Locale, TakesPosixNamesAndTagsApart) {
  struct Case {
    const char* locale;
    LocaleName name;
  };
  // Each result is language, script and region in lower case, whatever the case of the input. The
  // encoding after a dot and the modifier after an at sign are dropped, so "sr_RS@latin" yields no
  // script. C, POSIX and an empty name give an empty LocaleName.
  const Case cases[] = {
      {"ja_JP.UTF-8", {"ja", "", "jp"}},
      {"zh-Hant-HK", {"zh", "hant", "hk"}},
      {"zh-Hant", {"zh", "hant", ""}},
      {"DE_de", {"de", "", "de"}},
      {"pt_BR.UTF-8@euro", {"pt", "", "br"}},
      {"sr_RS@latin", {"sr", "", "rs"}},
      {"es-419", {"es", "", "419"}},
      {"ast_ES", {"ast", "", "es"}},
      {"C.UTF-8", {}},
      {"C", {}},
      {"POSIX", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLocale(c.locale), c.name) << c.locale;
}

TEST(Mailto, PercentEncodesSubjectAndBodyWithMailLineBreaks) {
  struct Case {
    const char* subject;
    const char* body;
    const char* url;
  };
  // LF, CR LF and a lone CR each become one %0D%0A, so CR LF must not turn into two breaks. Other
  // text is encoded byte by byte as UTF-8, while "-._~" stays as it is.
  const Case cases[] = {
      {"", "", "mailto:?subject=&body="},
      {"Buy milk", "a&b=c?d#e+f", "mailto:?subject=Buy%20milk&body=a%26b%3Dc%3Fd%23e%2Bf"},
      {"Заметка", "-._~%",
       "mailto:?subject=%D0%97%D0%B0%D0%BC%D0%B5%D1%82%D0%BA%D0%B0&body=-._~%25"},
      {"s", "one\ntwo\r\nthree\rfour\n",
       "mailto:?subject=s&body=one%0D%0Atwo%0D%0Athree%0D%0Afour%0D%0A"},
  };
  for (const Case& c : cases) EXPECT_EQ(MailtoUrl(c.subject, c.body), c.url) << c.body;
}

TEST(ShareCommandTest, SubstitutesPlaceholdersInsideArgumentsOnce) {
  const SharedText shared{"Sub {text}", "Body {subject}"};
  // Inserted text is not scanned again: the subject itself contains "{text}" and must come out
  // unchanged. An unknown placeholder such as "{x}" is also kept.
  EXPECT_EQ(ShareCommand::Substitute(
                {"prog", "{subject}", "--body={text}", "{subject}{text}", "{x}"}, shared),
            (std::vector<std::string>{"prog", "Sub {text}", "--body=Body {subject}",
                                      "Sub {text}Body {subject}", "{x}"}));
}

TEST(ShareCommandTest, RunsTheProgramWithoutAShellSoANoteIsNeverACommand) {
  TempDir dir;
  const auto out = dir / "out.txt";
  const auto pwned = dir / "pwned";
  // sh only prints its two arguments; anything a shell would expand must arrive as typed.
  ShareCommand command({"sh", "-c", "printf '%s|%s' \"$1\" \"$2\" > \"$3\"", "sh", "{subject}",
                        "{text}", out.string()});
  // If any shell evaluated this text, either form of command substitution would create the pwned
  // file, whose absence is checked at the end.
  const std::string hostile = "$(touch " + pwned.string() + "); `touch " + pwned.string() + "` ;|&";
  ASSERT_TRUE(command.Share({hostile, "line one\nline two"}));
  // Waits up to 200 times 10 ms, about 2 s. "two" is the last word printed, so finding it means
  // that the text before it has arrived as well.
  for (int i = 0; i < 200 && Bytes(out).find("two") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Bytes(out), hostile + "|line one\nline two");
  EXPECT_FALSE(std::filesystem::exists(pwned));
}

// The program a share starts sees the user's environment, never our secrets.
TEST(ShareCommandTest, TheProgramGetsNoSecretOfOurs) {
  TempDir dir;
  const auto out = dir / "env.txt";
  ::setenv("VOICENOTES_SPEECH_API_KEY", "AIzaSecret-1", 1);
  ::setenv("VOICENOTES_SPEECHD_KEY", "local-secret-2", 1);
  ::setenv("VOICENOTES_SHARE_TEST", "kept", 1);
  // "done" is appended only after env has finished, so the wait below cannot stop at a
  // half-written listing.
  ShareCommand command({"sh", "-c", "env > \"$1\"; echo done >> \"$1\"", "sh", out.string()});
  EXPECT_TRUE(command.Share({"s", "t"}));
  ::unsetenv("VOICENOTES_SPEECH_API_KEY");
  ::unsetenv("VOICENOTES_SPEECHD_KEY");
  ::unsetenv("VOICENOTES_SHARE_TEST");
  for (int i = 0; i < 200 && Bytes(out).find("done") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string env = Bytes(out);
  // An ordinary variable must still get through, which shows that the environment is filtered
  // rather than emptied.
  EXPECT_NE(env.find("VOICENOTES_SHARE_TEST=kept"), std::string::npos);
  // Searches for part of the value instead of the variable's name, so a copy under another name
  // would be noticed too.
  EXPECT_EQ(env.find("Secret-1"), std::string::npos);
  EXPECT_EQ(env.find("secret-2"), std::string::npos);
  EXPECT_NE(env.find("PATH="), std::string::npos);
}

TEST(DesktopActivityTest, ASendGoesToTheSinkAndAFailedShareIsLoggedNotThrown) {
  auto recorder = std::make_shared<ShareRecorder>();
  Engine engine(EngineOptions{});
  DesktopActivity activity(engine, recorder);
  EXPECT_TRUE(activity.startActivity(SendIntent("Title", "Text")));
  EXPECT_EQ(recorder->TakeNew(), (std::vector<SharedText>{{"Title", "Text"}}));
  // TakeNew hands over each share once; a second call without a new share gives nothing.
  EXPECT_TRUE(recorder->TakeNew().empty());

  Intent view;
  view.setAction("voicenotes.intent.action.VIEW");
  // An action other than a send gives a false result whose error names the action, instead of an
  // exception.
  const platform::Result unhandled = activity.startActivity(view);
  EXPECT_FALSE(unhandled);
  EXPECT_NE(unhandled.error.find("voicenotes.intent.action.VIEW"), std::string::npos);

  // The program does not exist, yet startActivity still reports success; the failure shows up only
  // as one log line naming the program.
  activity.SetShareSink(std::make_shared<ShareCommand>(
      std::vector<std::string>{"/nonexistent/share-program", "{text}"}));
  EXPECT_TRUE(activity.startActivity(SendIntent("Title", "Text")));
  const auto log = engine.log().TakeNew();
  // Asserted rather than expected, because log[0] below would be out of range on an empty log.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("/nonexistent/share-program"), std::string::npos) << log[0];
  EXPECT_FALSE(engine.quitting());
}

TEST(ShareSettingsTest, ReadsTheCommandListAndNamesTheKeyOfABadValue) {
  struct Case {
    const char* toml;
    std::vector<std::string> command;
    const char* error;  // part of the message, or null
  };
  // Without a share command the fallback {"kept"} is returned, but an explicit empty list replaces
  // it with nothing. A string in place of a list, a non-string element, an empty program name and
  // an unknown key are all errors.
  const Case cases[] = {
      {"", {"kept"}, nullptr},
      {"[speech]\nbaseUrl = \"x\"\n", {"kept"}, nullptr},
      {"[share]\ncommand = [\"xclip\", \"-i\", \"{text}\"]\n", {"xclip", "-i", "{text}"}, nullptr},
      {"[share]\ncommand = []\n", {}, nullptr},
      {"[share]\ncommand = \"xclip {text}\"\n", {}, "share.command"},
      {"[share]\ncommand = [\"a\", 3]\n", {}, "share.command"},
      {"[share]\ncommand = [\"\"]\n", {}, "program name"},
      {"[share]\ncmd = [\"a\"]\n", {}, "share.cmd"},
      {"share = 1\n", {}, "share"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toml);
    if (c.error) {
      try {
        ReadShareCommand(c.toml, "file.toml", {"kept"});
        // Reached only when nothing was thrown, so a bad value accepted silently fails the test.
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("file.toml"), std::string::npos) << e.what();
      }
    } else {
      EXPECT_EQ(ReadShareCommand(c.toml, "file.toml", {"kept"}), c.command);
    }
  }
}

TEST(ShareSettingsTest, TheUsersFileOverridesTheDefaults) {
  TempDir dir;
  Put(dir / "user.toml", "[share]\ncommand = [\"b\", \"{subject}\"]\n");
  const auto defaults = std::filesystem::path(VN_SOURCE_DIR) / "assets/config/voicenotes.toml";
  // A user file that does not exist is no error: the defaults apply, and their share command is
  // empty.
  EXPECT_EQ(LoadSettings(defaults, dir / "absent.toml", std::nullopt).shareCommand,
            std::vector<std::string>{});
  EXPECT_EQ(LoadSettings(defaults, dir / "user.toml", std::nullopt).shareCommand,
            (std::vector<std::string>{"b", "{subject}"}));
}

}  // namespace
}  // namespace vn::test
