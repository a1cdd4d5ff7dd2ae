#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace vn::platform {
class Engine;
class FolderPicker;
class Microphone;
class ShareSink;
}  // namespace vn::platform

namespace vn::player {

// What the window asks when closing it now would lose changes, in the interface's language.
struct ClosingQuestion {
  std::string text;                       // what would be lost, and why
  std::string stay, saveElsewhere, quit;  // the three answers' labels
};

struct ClosingAnswer {
  enum Choice { Stay, SaveElsewhere, Quit } choice = Stay;
  std::filesystem::path file;  // where to save, with SaveElsewhere
};

struct WindowOptions {
  std::filesystem::path assetsDir;  // holds sprites/ and sounds/
  int width = 540;
  int height = 960;
  // A script run in the window ("-" reads standard input); the window closes when it ends.
  std::optional<std::filesystem::path> script;
  // The window saved as PNG after the script (or at once without one); then it closes.
  std::optional<std::filesystem::path> screenshot;
  // Makes the desktop's microphone the engine's microphone while the window is open: through
  // `useMicrophone` when given (the app's own way of replacing its microphone), else directly.
  // When the window closes the engine is left with a microphone that has no devices.
  bool qtMicrophone = true;
  std::function<void(std::shared_ptr<platform::Microphone>)> useMicrophone;
  // Runs once the window's services (sound, microphone) are the engine's and before the window
  // shows anything, so a scene started here sees the window's microphone at its start-up.
  std::function<void()> servicesReady;
  // Receives the window's share sheet while the window is open, and null when it closes.
  std::function<void(std::shared_ptr<platform::ShareSink>)> useShareSink;
  // Asked as the user closes the window: the question when closing would lose changes (the
  // last save failed), else nothing, and the window closes.
  std::function<std::optional<ClosingQuestion>()> closingQuestion;
  // Saves the notes to the file the user chose; the empty text when it worked, else why not.
  std::function<std::string(const std::filesystem::path&)> saveCopyTo;
  // Gets the user's answer; a dialog with the three buttons and a file chooser when not given.
  std::function<ClosingAnswer(const ClosingQuestion&)> answerClosing;
  // The engine's folder picker while the window is open; the desktop's file dialog when not given.
  std::shared_ptr<platform::FolderPicker> folderPicker;
};

// Run after every engine frame of a script, so the window follows what the script does.
using FrameHook = std::function<void()>;
using ScriptRun = std::function<int(std::istream& script, const FrameHook& afterEachFrame)>;

// Opens the window on the engine's active scene: it steps the engine once per display frame,
// draws it, turns input into taps, keys and text edits, and plays the scene's sounds through Qt.
// Makes the QApplication unless one exists. Returns the exit code: 0 when the user closes the
// window or the app finishes (the engine quits), with a script the script's code, 2 when the script
// cannot be read, a frame fails or the screenshot cannot be saved. The engine's sound output (and
// microphone, when asked for) are the window's while it runs and are taken away before it returns.
int RunWindow(int& argc, char** argv, platform::Engine& engine, const WindowOptions& options,
              const ScriptRun& runScript);

}  // namespace vn::player
