/*
 * Checks the application window from the outside: a script runs in it, and the tests look at the
 * exit code, the screenshot, the sound and microphone services and the questions asked on closing.
 * RunFixture holds the engine, the options and a temporary folder; a test sets the options, calls
 * Run, and then reads what the callback recorded while the window was open. Anything that needs
 * the open window goes into afterScript, because RunWindow has finished by the time Run returns.
 * The last test plays clips on a QtAudioOutput directly, without a window.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include "ControlsScene.h"
#include "PlayerTestSupport.h"
#include "app/ScriptRunner.h"
#include "platform/audio/SharedMicrophone.h"
#include "platform/engine/AudioSource.h"
#include "player/QtAudioOutput.h"
#include "player/QtMicrophone.h"
#include "player/Window.h"

namespace vn::test {
namespace {

namespace fs = std::filesystem;

struct RunFixture {
  RunFixture() : engine(platform::EngineOptions{{}, &ProbeRegistry()}) {
    engine.scenes().LoadScene(platform::BuildScene(engine, ControlsScene()));
    engine.RunFrame(1.0f / 60.0f);
    // The process id keeps test programs that run side by side apart. Fixtures within one program
    // share the path, so they have to live one after another, each removing the folder at its end.
    dir = fs::temp_directory_path() / ("vn_player_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    options.assetsDir = fs::path(VN_SOURCE_DIR) / "assets";
    // Off by default, so that only a test that asks for it touches the machine's microphone.
    options.qtMicrophone = false;
  }
  ~RunFixture() { fs::remove_all(dir); }

  int Run(const std::string& script) {
    // The stream is a temporary: it is closed, and the text written out, at the end of this
    // statement, before Run opens the file.
    std::ofstream(dir / "script.txt") << script;
    options.script = dir / "script.txt";
    return Run();
  }
  // Runs with the options as they stand, so a test can leave the script out or name a missing one.
  // The callback does its checks after the script but before returning, while the window still
  // lends the engine its services.
  int Run() {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    return player::RunWindow(
        argc, argv, engine, options, [this](std::istream& in, const player::FrameHook& hook) {
          ScriptRunner runner(engine, out);
          // The runner's hook is wrapped, not replaced: the window's own hook still has to run for
          // each frame that is counted.
          runner.SetFrameHook([&] {
            ++hookedFrames;
            hook();
          });
          const int code = runner.Run(in, err);
          if (afterScript) afterScript();
          if (auto* audio = dynamic_cast<player::QtAudioOutput*>(
                  engine.services().Get<platform::AudioOutput>().get()))
            played = audio->played();
          platform::Microphone* mic = engine.services().Get<platform::Microphone>().get();
          // The engine's microphone may be a shared one around the real device; it is unwrapped
          // first, or the cast to QtMicrophone below would fail on the wrapper.
          if (auto* shared = dynamic_cast<platform::SharedMicrophone*>(mic))
            mic = shared->device().get();
          qtMicrophoneDuring = dynamic_cast<player::QtMicrophone*>(mic);
          return code;
        });
  }

  platform::Engine engine;
  fs::path dir;
  player::WindowOptions options;
  std::ostringstream out, err;
  int hookedFrames = 0;
  std::map<std::string, int> played;  // by the window's sound output, as the script ended
  bool qtMicrophoneDuring = false;
  std::function<void()> afterScript;  // runs in the open window once the script has run
};

// Finds the window by its title among the visible top-level widgets; null if none is open.
QWidget* ShownWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->windowTitle() == "voicenotes") return widget;
  return nullptr;
}

TEST(RunWindow, RunsTheScriptInTheWindowAndSavesWhatItShows) {
  RunFixture f;
  f.options.screenshot = f.dir / "shot.png";
  EXPECT_EQ(f.Run("tap Canvas/ShowModal\nframes 2\n"), 0) << f.err.str();
  // Two of the frames come from "frames 2", and there is one more besides.
  EXPECT_EQ(f.hookedFrames, 3);
  QImage shot(QString::fromStdString(f.options.screenshot->string()));
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), QSize(540, 960));
  // The dialog's white box in the middle, the dimmed screen at the top.
  EXPECT_EQ(QColor(shot.pixel(270, 480)), QColor(Qt::white));
  // Pixel (270, 20) lies far above the dialog, so it shows the scene behind it, which has to be
  // darkened.
  EXPECT_LT(QColor(shot.pixel(270, 20)).lightness(), 150);
}

TEST(RunWindow, ReportsFailuresInItsExitCode) {
  struct Case {
    const char* what;
    const char* script;  // nullptr: no script file at all
    const char* screenshot;
    // 2 stands for a script or an image format that is refused, 1 for a screenshot that could not
    // be written after a good run.
    int code;
  } cases[] = {
      {"a bad script line", "frames 1\nfly away\n", "shot.png", 2},
      {"a missing script", nullptr, "shot.png", 2},
      {"a screenshot that cannot be written", "frames 1\n", "no/such/folder/shot.png", 1},
      {"a screenshot without a script", "", "shot.png", 0},
      {"a screenshot in a format nobody knows", "frames 1\n", "shot.xyz", 2},
      {"a screenshot without an extension", "frames 1\n", "shot", 2},
  };
  for (const auto& c : cases) {
    RunFixture f;
    f.options.screenshot = f.dir / c.screenshot;
    int code = 0;
    if (c.script == nullptr) {
      f.options.script = f.dir / "missing.txt";
      code = f.Run();
    } else if (*c.script == '\0') {
      // An empty text leaves options.script unset, so no script is asked for. The null case above
      // differs: it names a file that does not exist, which is an error.
      code = f.Run();
    } else {
      code = f.Run(c.script);
    }
    EXPECT_EQ(code, c.code) << c.what;
    // A format that cannot be written is refused before anything is saved.
    if (fs::path(c.screenshot).extension() != ".png") {
      EXPECT_FALSE(fs::exists(*f.options.screenshot)) << c.what;
    }
  }
}

TEST(RunWindow, WritesTheScreenshotInTheFormatItsExtensionNames) {
  struct Case {
    const char* name;
    // Only as many bytes as given here are read back and compared, such as four for PNG and two
    // for BMP. The JPEG case in capitals checks that the case of an extension does not matter.
    std::string magic;  // the file's first bytes
  } cases[] = {
      {"shot.png", "\x89PNG"},
      {"shot.jpg", "\xff\xd8\xff"},
      {"shot.JPEG", "\xff\xd8\xff"},
      {"shot.bmp", "BM"},
  };
  for (const auto& c : cases) {
    RunFixture f;
    f.options.screenshot = f.dir / c.name;
    ASSERT_EQ(f.Run("frames 1\n"), 0) << c.name << f.err.str();
    std::string head(c.magic.size(), '\0');
    std::ifstream(*f.options.screenshot, std::ios::binary)
        .read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, c.magic) << c.name;
  }
}

TEST(RunWindow, LendsTheEngineItsSoundAndMicrophoneOnlyWhileOpen) {
  // Runs once with the window setting the engine's microphone by itself and once through
  // useMicrophone, where the callback has to install it. The engine must end up in the same state
  // both ways.
  for (bool throughTheApp : {false, true}) {
    RunFixture f;
    f.options.qtMicrophone = true;
    std::vector<std::string> handedOver;
    if (throughTheApp)
      f.options.useMicrophone = [&](std::shared_ptr<platform::Microphone> microphone) {
        handedOver.push_back(dynamic_cast<player::QtMicrophone*>(microphone.get()) ? "qt" : "none");
        f.engine.services().Set<platform::Microphone>(std::move(microphone));
      };
    EXPECT_EQ(f.Run("tap Canvas/Beep\ntap Canvas/Beep\n"), 0) << f.err.str();
    EXPECT_EQ(f.played["click"], 2);
    EXPECT_TRUE(f.qtMicrophoneDuring);
    EXPECT_EQ(f.engine.services().Get<platform::AudioOutput>(), nullptr);
    const auto after = f.engine.services().Get<platform::Microphone>();
    ASSERT_NE(after, nullptr);
    // After closing there is still a microphone object, but one without devices, so code that asks
    // for it need not expect null. The sound output, by contrast, is gone.
    EXPECT_TRUE(after->devices().empty());
    if (throughTheApp) {
      // The callback is called twice: with the window's microphone on opening and with another
      // kind on closing.
      EXPECT_EQ(handedOver, (std::vector<std::string>{"qt", "none"}));
    }
  }
}

// Closing the window while the notes are not saved asks first; only an answer that loses
// nothing the user did not give up closes it.
TEST(RunWindow, ClosingWhileTheNotesAreNotSavedAsksFirst) {
  using Answer = player::ClosingAnswer;
  struct Case {
    const char* what;
    bool unsaved;
    std::vector<Answer> answers;     // given in turn; Stay once they run out
    std::vector<std::string> fails;  // what each copy saved says, in turn; empty: it worked
    bool closes;
    int asked;
  } cases[] = {
      {"nothing unsaved", false, {}, {}, true, 0},
      {"stay", true, {{Answer::Stay, {}}}, {}, false, 1},
      {"quit", true, {{Answer::Quit, {}}}, {}, true, 1},
      {"saved to another file", true, {{Answer::SaveElsewhere, "copy.xml"}}, {""}, true, 1},
      {"the copy fails, then stay",
       true,
       {{Answer::SaveElsewhere, "copy.xml"}, {Answer::Stay, {}}},
       {"No space left on device"},
       false,
       2},
      {"the copy fails, then another works",
       true,
       {{Answer::SaveElsewhere, "full/copy.xml"}, {Answer::SaveElsewhere, "copy.xml"}},
       {"No space left on device", ""},
       true,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunFixture f;
    std::vector<std::string> questions;
    std::vector<fs::path> copies;
    f.options.closingQuestion = [&]() -> std::optional<player::ClosingQuestion> {
      if (!c.unsaved) return std::nullopt;
      return player::ClosingQuestion{"Not saved: Read-only file system", "Stay", "Save as", "Quit"};
    };
    f.options.answerClosing = [&](const player::ClosingQuestion& question) {
      questions.push_back(question.text);
      // The question is recorded first, so the size is the number of this call: the first call
      // takes answers[0]. With two answers given, a third call gets the default one.
      return questions.size() <= c.answers.size() ? c.answers[questions.size() - 1] : Answer{};
    };
    f.options.saveCopyTo = [&](const fs::path& file) {
      copies.push_back(file);
      // Indexed like the answers, by the number of this call; an empty text means the copy was
      // saved.
      return copies.size() <= c.fails.size() ? c.fails[copies.size() - 1] : std::string();
    };
    bool closed = false;
    bool shownAfter = true;
    f.afterScript = [&] {
      QWidget* window = ShownWindow();
      ASSERT_NE(window, nullptr);
      // close() asks its questions before it returns and tells whether the window closed, so both
      // results can be read right away. If the window stays open here, it still has to go once the
      // callback returns, or Run would not end.
      closed = window->close();
      shownAfter = window->isVisible();
    };
    EXPECT_EQ(f.Run("frames 1\n"), 0) << f.err.str();
    EXPECT_EQ(closed, c.closes);
    EXPECT_EQ(shownAfter, !c.closes);
    ASSERT_EQ(static_cast<int>(questions.size()), c.asked);
    size_t saves = 0;
    for (const auto& a : c.answers) saves += a.choice == Answer::SaveElsewhere ? 1 : 0;
    // Each SaveElsewhere answer that was reached makes one copy. In the case of a failed copy
    // followed by Stay there are two questions but one such answer, so min(1, 2) = 1 copy is
    // expected.
    EXPECT_EQ(copies.size(), std::min(saves, questions.size()));
    if (c.asked > 0) {
      EXPECT_EQ(questions[0], "Not saved: Read-only file system");
    }
    // A copy that failed is said in the question asked again.
    if (c.asked > 1) {
      EXPECT_NE(questions[1].find("No space left on device"), std::string::npos) << questions[1];
    }
  }
}

// A clip is a bare name, not a path: "../sounds/click" leads to the same file as "click" and still
// must not play.
TEST(QtAudioOutput, PlaysOnlyClipsFoundInItsFolder) {
  struct Case {
    const char* clip;
    int played;
  } cases[] = {{"click", 1},           {"save1", 1},       {"no_such_clip", 0},
               {"../sounds/click", 0}, {"/etc/passwd", 0}, {"", 0}};
  player::QtAudioOutput audio(fs::path(VN_SOURCE_DIR) / "assets" / "sounds");
  for (const auto& c : cases) {
    audio.Play(c.clip);
    // A clip that was not played may have no entry at all, which counts as 0.
    auto it = audio.played().find(c.clip);
    EXPECT_EQ(it == audio.played().end() ? 0 : it->second, c.played) << c.clip;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Loading goes on while events are processed, so the loop keeps them running; the deadline ends
  // the wait if a clip never finishes.
  while (audio.loading() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(audio.loading());
}

}  // namespace
}  // namespace vn::test
