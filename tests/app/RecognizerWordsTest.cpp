/*
 * Checks the word list made from a user's notes for the offline recognizer: which words go in, in
 * what order, and how the list reaches the recognizer process. RecognizerWordsText builds the
 * text, WriteRecognizerWords stores it beside the notes, and the last test follows it to the
 * command line of a restarted recognizer.
 */
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/App.h"
#include "app/OfflineRecognizer.h"
#include "app/RecognizerWords.h"
#include "notes/NotesTestSupport.h"
#include "notes/NotesXmlWriter.h"
#include "speech/LocalRecognizer.h"

namespace vn::test {
namespace {

NotesData Fixture() {
  Category people;
  people.name = "Kwintessa's Team";
  // The texts mix cases, an accented word, a word with a digit, an apostrophe inside a name and
  // curly quotes around one.
  people._Note = NoteList({
      MakeNote("Call Brennick", "Ask brennick, or BRENNICK, about the caf\xc3\xa9 on 5th street."),
      MakeNote("Lunch",
               "lunch with O'Hara and \xe2\x80\x98Talveen\xe2\x80\x99 at noon; noon is fine"),
  });
  Category empty;  // a category without notes, and a note without a text
  empty.name = "Gorvan";
  Category untitled;
  untitled._Note = NoteList({Notes{}});
  NotesData data;
  data._Cat = CategoryList({people, empty, untitled});
  return data;
}

TEST(RecognizerWords, TheWordsOfNamesAndTitlesComeFirstAndFavouredThenTheRestByUse) {
  // A "+" marks words from names and titles. "brennick" leads with three uses, one in a title and
  // two in a text, then "lunch" with two; equal counts go in alphabetical order. A possessive
  // gives both forms, while "o'hara" stays whole and "talveen" loses its quotes. Favoured words
  // are not listed again below.
  EXPECT_EQ(RecognizerWordsText(Fixture()),
            // Favoured, by use: "brennick" is also in a text twice, "lunch" once.
            "+brennick\n"
            "+lunch\n"
            "+call\n"
            "+gorvan\n"
            "+kwintessa\n"
            "+kwintessa's\n"
            "+team\n"
            // The texts: "noon" twice; "café" and "5th" are no English words for the recognizer.
            "noon\n"
            "about\n"
            "and\n"
            "ask\n"
            "at\n"
            "fine\n"
            "is\n"
            "o'hara\n"
            "on\n"
            "or\n"
            "street\n"
            "talveen\n"
            "the\n"
            "with\n");
  EXPECT_EQ(RecognizerWordsText(NotesData{}), "");
}

TEST(RecognizerWords, ManyWordsAreBoundedAndOverlongOnesLeftOut) {
  // One letter over the limit, so this word must be left out.
  std::string text(kMaxRecognizerWordChars + 1, 'x');
  for (size_t i = 0; i < kMaxRecognizerWords + 10; ++i) {
    text += ' ';
    // Writes i + 1 in base 26, lowest digit first: 1 gives "b", 26 gives "ab", 27 gives "bb".
    // Starting from 1 gives each word a letter, and different numbers give different words, so
    // there are 10 more than the list may hold.
    for (size_t n = i + 1; n; n /= 26) text += static_cast<char>('a' + n % 26);
  }
  Category category;
  category._Note = NoteList({MakeNote("", text.c_str())});
  NotesData data;
  data._Cat = CategoryList({category});
  const std::string words = RecognizerWordsText(data);
  EXPECT_EQ(std::count(words.begin(), words.end(), '\n'), kMaxRecognizerWords);
  // A generated word first spells "xxx" at 16169 (23 + 23*26 + 23*676), so with a limit near that
  // number this check could match one of them.
  EXPECT_EQ(words.find("xxx"), std::string::npos);
}

TEST(RecognizerWords, AWordsFileIsWrittenFromANotesFileAndOnlyFromOne) {
  TempDir dir;
  const auto notes = dir / "SaveData.xml";
  const auto words = dir / "recognizer-words.txt";
  // An empty result means no error, and a missing notes file is none; it just gives no words file.
  EXPECT_EQ(WriteRecognizerWords(notes, words), "");
  EXPECT_FALSE(std::filesystem::exists(words)) << "no notes file, no words";

  Put(notes, WriteNotesXml(Fixture()));
  EXPECT_EQ(WriteRecognizerWords(notes, words), "");
  EXPECT_EQ(Bytes(words), RecognizerWordsText(Fixture()));

  Put(notes, "<not a notes file");
  EXPECT_NE(WriteRecognizerWords(notes, words), "");
  EXPECT_EQ(Bytes(words), RecognizerWordsText(Fixture())) << "the last words stay";
}

// The app's recognizer starts with the words written when the app last started, and a
// restarted one with the words of the notes as this run found them.
TEST(RecognizerWords, TheAppsRecognizerTakesTheNotesWordsFromItsNextStart) {
  TempDir config, data;
  ::unsetenv("VOICENOTES_SPEECH_API_KEY");
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  ::setenv("VOICENOTES_SPEECHD", VN_SPEECHD_PATH, 1);
  Put(data / "SaveData.xml", WriteNotesXml(Fixture()));
  // In /proc the arguments are separated by NUL bytes. Turned into spaces, an option and its value
  // can be searched for as one text.
  auto commandLine = [](pid_t pid) {
    std::string line = Bytes("/proc/" + std::to_string(pid) + "/cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
  };

  AppOptions options;
  options.dataDir = data.path();
  options.offlineRecognizer = true;
  {
    App app(options);
    const auto recognizer = std::dynamic_pointer_cast<OfflineRecognizer>(
        app.engine().services().Get<LocalRecognizer>());
    ASSERT_NE(recognizer, nullptr);
    EXPECT_EQ(commandLine(recognizer->pid()).find("--words"), std::string::npos)
        << "no words written yet";
    const auto words = data / "recognizer-words.txt";
    // The app writes the words in the background after its start. This one deadline covers both
    // this wait and the one for the restart.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(words) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Bytes(words), RecognizerWordsText(Fixture()));

    const pid_t first = recognizer->pid();
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // Waits for both a new pid and the Running state, since either alone could be met before the
    // restart is complete. The frames are needed because the app notices the dead process as they
    // run.
    while ((recognizer->pid() == first || recognizer->state() != LocalRecognizer::State::Running) &&
           std::chrono::steady_clock::now() < until) {
      app.engine().RunFrame(1.0f / 60.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(recognizer->state(), LocalRecognizer::State::Running);
    EXPECT_NE(commandLine(recognizer->pid()).find("--words " + words.string()), std::string::npos)
        << commandLine(recognizer->pid());
  }
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("VOICENOTES_SPEECHD");
}

}  // namespace
}  // namespace vn::test
