#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vn::platform {
class Engine;
}

namespace vn {

// Drives an engine from a script, one command per line ('#' starts a comment):
//   frames N | wait SECONDS | tap TARGET | key escape [SECONDS] | type TARGET "json text"
//   select TARGET INDEX | scroll TARGET OFFSET | dump [TARGET] | prefs | log
//   settle [SECONDS]  (frames at real-time pace until no outside work is pending)
// and the commands the app adds. TARGET is a slash path from a scene root or the name of a
// shown object. Only dump, prefs and log print. A bad line stops the run with exit code 2, output
// that cannot be written with exit code 1; the app finishing stops it with 0, and the lines after
// that one do not run.
class ScriptRunner {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  // A command gets the rest of its line; it throws ScriptError to stop the run.
  using Command = std::function<void(std::string_view args)>;

  ScriptRunner(platform::Engine& engine, std::ostream& out);

  void AddCommand(const std::string& name, Command command);
  void SetPrefsSource(std::function<nlohmann::json()> prefs) { prefs_ = std::move(prefs); }
  // Runs after every frame the script steps (the window redraws there).
  void SetFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }
  // Waits for work the app does off the frame (the notes file's writes) before `log` prints,
  // so a script sees the outcome of every save it caused.
  void SetBackgroundWait(std::function<void()> wait) { backgroundWait_ = std::move(wait); }

  // Messages about the script name it so (the file, or "standard input").
  void SetScriptName(std::string name) { scriptName_ = std::move(name); }

  // Returns 0 when every line ran, 2 after a bad line or an unreadable script, 1 when the output
  // could not be written (with the message on `err`).
  int Run(std::istream& script, std::ostream& err);
  void RunLine(std::string_view line);
  void Frames(int count);

 private:
  platform::Engine& engine_;
  std::ostream& out_;
  std::map<std::string, Command, std::less<>> commands_;
  std::function<nlohmann::json()> prefs_;
  std::function<void()> frameHook_;
  std::function<void()> backgroundWait_;
  std::string scriptName_;
};

// Outside input as a message quotes it: at most a couple of hundred bytes, control characters
// escaped, so a hostile line cannot flood or drive the terminal.
std::string QuoteInput(std::string_view text);

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vn
