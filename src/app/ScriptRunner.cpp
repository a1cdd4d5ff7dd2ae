/*
 * Runs a text script against an engine, one line at a time. The constructor fills a table of named
 * commands; for each line the runner strips the comment, splits off the first word, looks it up
 * and passes on the rest. Commands mostly queue input or read state, and time passes only through
 * the frame stepper, which stops once the engine is quitting. Failures travel as exceptions up to
 * the run loop, which adds the line number and turns them into an exit code.
 */
#include "app/ScriptRunner.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/engine/Dropdown.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FocusRing.h"
#include "platform/engine/InputField.h"
#include "platform/engine/PendingWork.h"
#include "platform/engine/SceneDump.h"
#include "platform/engine/ScrollRect.h"
#include "platform/net/PrintableText.h"

namespace vn {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Splits off the last word, so that a target's name may itself hold spaces: "Main List 3" gives
// "Main List" and "3". With no space the second part is empty, which callers take as a missing
// argument. Both parts are views into the caller's text.
std::pair<std::string_view, std::string_view> SplitLast(std::string_view s) {
  const size_t space = s.find_last_of(" \t");
  if (space == std::string_view::npos) return {s, {}};
  return {Trim(s.substr(0, space)), Trim(s.substr(space + 1))};
}

// Longest run a script may ask for at once: an hour of engine time.
constexpr double kMaxSeconds = 3600.0;
// 3600 s at 60 frames a second is 216000, the figure the error text of the frames command quotes.
constexpr long kMaxFrames = static_cast<long>(kMaxSeconds * 60.0);
constexpr long kMaxIndex = 1'000'000;
constexpr double kMaxOffset = 1e6;

[[noreturn]] void Expected(const char* what, std::string_view text) {
  throw ScriptError(std::string("expected ") + what + ", got " + QuoteInput(text));
}

// A number from 0 to `max`.
double Number(std::string_view text, const char* what, double max) {
  try {
    size_t used = 0;
    const std::string s(text);
    const double value = std::stod(s, &used);
    // stod stops at the first character it can't use, so "5s" parses as 5 with one character used;
    // comparing with the full size refuses it. It also accepts "nan" and "inf", hence the finite
    // check.
    if (used == s.size() && std::isfinite(value) && value >= 0 && value <= max) return value;
  } catch (const std::exception&) {
  }
  // Reached both when stod throws and when the value is out of range, so the two give the same
  // message.
  Expected(what, text);
}

// A whole number from 0 to `max`.
int Whole(std::string_view text, const char* what, long max) {
  long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars takes no leading space or plus sign, and stops early at "12x", leaving ptr short of
  // the end.
  if (text.empty() || ec != std::errc() || ptr != end || value < 0 || value > max)
    Expected(what, text);
  // The cast loses nothing as long as `max` fits an int; the largest one passed here is 1000000.
  return static_cast<int>(value);
}

// The keys a script presses besides Escape, by the names the keyboard gives them.
std::optional<platform::NavKey> NavKeyNamed(std::string_view name) {
  using platform::NavKey;
  // Names match exactly, in lower case. Enter and space both mean Activate.
  static const std::pair<std::string_view, NavKey> kKeys[] = {
      {"tab", NavKey::Next},       {"shift+tab", NavKey::Previous},
      {"enter", NavKey::Activate}, {"space", NavKey::Activate},
      {"up", NavKey::Up},          {"down", NavKey::Down},
      {"pageup", NavKey::PageUp},  {"pagedown", NavKey::PageDown},
      {"home", NavKey::Home},      {"end", NavKey::End},
      {"ctrl+n", NavKey::New},     {"ctrl+f", NavKey::Find},
      {"ctrl+q", NavKey::Quit},
  };
  for (const auto& [known, key] : kKeys)
    if (known == name) return key;
  return std::nullopt;
}

// Rounds up to whole frames, at least one: 0.5 s gives 30, 0.01 s gives 1 and 0 s gives 1. The
// small amount taken off keeps a rounding error just above a whole number from costing an extra
// frame.
int FramesFor(double seconds) {
  return std::max(1, static_cast<int>(std::ceil(seconds * 60.0 - 1e-6)));
}

}  // namespace

ScriptRunner::ScriptRunner(platform::Engine& engine, std::ostream& out)
    : engine_(engine), out_(out) {
  // Throws rather than returning null, so the commands can use the result straight away. It is
  // copied into each command that needs it, since the commands outlive the constructor.
  auto target = [this](std::string_view name) {
    platform::GameObject* object = engine_.Resolve(name);
    if (!object) throw ScriptError("no object " + QuoteInput(name));
    return object;
  };

  AddCommand("frames", [this](std::string_view args) {
    Frames(Whole(args, "a frame count from 0 to 216000", kMaxFrames));
  });
  AddCommand("wait", [this](std::string_view args) {
    const double seconds = Number(args, "seconds from 0 to 3600", kMaxSeconds);
    // Measured in engine time, which may run faster than the clock on the wall. The 1e-6 margin in
    // the loop keeps rounding in the summed time from adding a frame; "wait 0" steps none.
    const double until = engine_.time().time + seconds;
    while (engine_.time().time + 1e-6 < until && !engine_.quitting()) Frames(1);
  });
  AddCommand("settle", [this](std::string_view args) {
    const double limit = args.empty() ? 30.0 : Number(args, "seconds from 0 to 3600", kMaxSeconds);
    const auto work = engine_.services().Get<platform::PendingWork>();
    // Without a PendingWork service nothing counts as pending, and settle returns at once.
    auto pending = [work] { return work ? work->Pending() : std::vector<std::string>{}; };
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // The limit is real time, not engine time, because the work waited for goes on outside the
    // frames.
    const auto deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
    const auto frame =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrame));
    // Each wake-up is counted from the start, not from the last frame, so a slow frame is made up
    // for by shorter sleeps after it and the pace does not drift.
    long frames = 0;
    // Asked before each frame, so with nothing pending no frame runs; the list left at the
    // deadline goes into the error.
    for (auto left = pending(); !left.empty(); left = pending()) {
      if (Clock::now() >= deadline) {
        std::string what;
        for (const auto& item : left) what += (what.empty() ? "" : "; ") + item;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", limit);
        throw ScriptError("settle: still pending after " + std::string(seconds) + " s: " + what);
      }
      Frames(1);
      // Frames at the pace of the clock on the wall, so outside work has the time it would have.
      std::this_thread::sleep_until(start + frame * ++frames);
    }
  });
  AddCommand("sleep", [this](std::string_view args) {
    const double seconds = Number(args, "seconds from 0 to 3600", kMaxSeconds);
    // Frames at the pace of the clock on the wall, while other programs (a sync tool) work.
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const auto frame =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrame));
    for (long frames = 1; Clock::now() < end && !engine_.quitting(); ++frames) {
      Frames(1);
      // The last sleep is cut off at the end time, so a short sleep isn't stretched to a full
      // frame.
      std::this_thread::sleep_until(std::min(end, start + frame * frames));
    }
  });
  AddCommand("tap", [this, target](std::string_view args) {
    engine_.QueueTap(target(args));
    // One frame follows the queued input, as in the other input commands, so the next line of the
    // script comes after it.
    Frames(1);
  });
  AddCommand("key", [this](std::string_view args) {
    auto [key, seconds] = SplitLast(args);
    // A last word that doesn't start with a digit is no duration, so the whole argument is taken
    // as the key.
    if (seconds.empty() || !std::isdigit(static_cast<unsigned char>(seconds.front()))) {
      key = args;
      seconds = {};
    }
    if (key != "escape") {
      const auto nav = NavKeyNamed(args);
      // The lookup uses the whole argument, so a duration is accepted for escape alone: "tab 2" is
      // an unknown key.
      if (!nav) throw ScriptError("unknown key " + QuoteInput(args));
      engine_.QueueKey(*nav);
      Frames(1);
      return;
    }
    const int frames =
        seconds.empty() ? 1 : FramesFor(Number(seconds, "seconds from 0 to 3600", kMaxSeconds));
    // Escape is a held state rather than a queued key. It stays down for the frames asked for,
    // then one more frame runs with it up: "key escape 0.5" takes 30 frames and 1.
    engine_.input().SetHeld(platform::KeyCode::Escape, true);
    Frames(frames);
    engine_.input().SetHeld(platform::KeyCode::Escape, false);
    Frames(1);
  });
  AddCommand("type", [this, target](std::string_view args) {
    const size_t quote = args.find('"');
    if (quote == std::string_view::npos) throw ScriptError("type needs a JSON string");
    nlohmann::json text;
    try {
      // The target ends at the first quote, and everything from there on must be one JSON value;
      // text after the closing quote makes the parse fail.
      text = nlohmann::json::parse(args.substr(quote));
    } catch (const nlohmann::json::exception&) {
      throw ScriptError("type needs a JSON string");
    }
    if (!text.is_string()) throw ScriptError("type needs a JSON string");
    const std::string_view name = Trim(args.substr(0, quote));
    auto* field = target(name)->GetComponent<platform::InputField>();
    if (!field) throw ScriptError(QuoteInput(name) + " is not a text field");
    engine_.QueueText(field, text.get<std::string>());
    Frames(1);
  });
  AddCommand("select", [this, target](std::string_view args) {
    auto [name, index] = SplitLast(args);
    auto* dropdown = target(name)->GetComponent<platform::Dropdown>();
    if (!dropdown) throw ScriptError(QuoteInput(name) + " is not a dropdown");
    // If the index was left out it is empty here, and Whole refuses it.
    engine_.QueueSelect(dropdown, Whole(index, "an option index", kMaxIndex));
    Frames(1);
  });
  AddCommand("scroll", [this, target](std::string_view args) {
    auto [name, offset] = SplitLast(args);
    auto* scroll = target(name)->GetComponent<platform::ScrollRect>();
    if (!scroll) throw ScriptError(QuoteInput(name) + " is not a viewport");
    // The window keeps it within the content; without one it stays as set.
    scroll->offset = static_cast<float>(Number(offset, "an offset", kMaxOffset));
    Frames(1);
  });
  AddCommand("dump", [this, target](std::string_view args) {
    if (!args.empty()) {
      out_ << platform::DumpObject(*target(args), engine_.focus().focused()).dump() << '\n';
      return;
    }
    // With no target, every root is written as one JSON object on a single line, under the active
    // scene's name.
    const platform::GameObject* focused = engine_.focus().focused();
    nlohmann::json scene;
    scene["scene"] = engine_.scenes().activeSceneName();
    scene["objects"] = nlohmann::json::array();
    for (platform::GameObject* root : engine_.Roots())
      scene["objects"].push_back(platform::DumpObject(*root, focused));
    out_ << scene.dump() << '\n';
  });
  AddCommand("focus", [this](std::string_view) {
    const platform::GameObject* focused = engine_.focus().focused();
    out_ << (focused ? platform::FocusRing::PathOf(*focused) : std::string("none")) << '\n';
  });
  AddCommand("prefs", [this](std::string_view) {
    out_ << (prefs_ ? prefs_() : nlohmann::json::object()).dump() << '\n';
  });
  AddCommand("log", [this](std::string_view) {
    // The wait comes first, so that lines logged by the background work are there to be taken.
    if (backgroundWait_) backgroundWait_();
    for (const auto& line : engine_.log().TakeNew()) out_ << line << '\n';
  });
}

void ScriptRunner::AddCommand(const std::string& name, Command command) {
  // A name already in the table gets the new command, so one added later replaces a built-in one.
  commands_[name] = std::move(command);
}

void ScriptRunner::Frames(int count) {
  for (int i = 0; i < count && !engine_.quitting(); ++i) {
    engine_.RunFrame(kFrame);
    // The hook also runs after the frame in which the engine began to quit; the loop ends only
    // after that.
    if (frameHook_) frameHook_();
  }
}

void ScriptRunner::RunLine(std::string_view line) {
  // Cuts from the first '#', unless a quote comes before it: "tap Save # done" runs as "tap Save".
  if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
    // A '#' inside a JSON string of a type command is text, not a comment.
    if (line.find('"') == std::string_view::npos || hash < line.find('"'))
      line = line.substr(0, hash);
  }
  line = Trim(line);
  if (line.empty()) return;
  // With no space substr takes the whole line as the name, and the arguments are empty.
  const size_t space = line.find_first_of(" \t");
  const std::string_view name = line.substr(0, space);
  const std::string_view args =
      space == std::string_view::npos ? std::string_view{} : Trim(line.substr(space + 1));
  auto it = commands_.find(name);
  if (it == commands_.end()) throw ScriptError("unknown command " + QuoteInput(name));
  it->second(args);
  // Flushed after each command, so a program reading the output sees a result before the next line
  // runs, and a write error shows up in the check after the line.
  out_.flush();
}

int ScriptRunner::Run(std::istream& script, std::ostream& err) {
  const std::string where = (scriptName_.empty() ? "" : scriptName_ + ": ") + "script line ";
  std::string line;
  int number = 0;
  // Once the app has finished, the rest of the script has nothing to run against.
  while (!engine_.quitting() && std::getline(script, line)) {
    // Counts blank and comment lines too, so the number matches the one an editor shows.
    ++number;
    try {
      RunLine(line);
    } catch (const std::exception& e) {
      // Pushes out what the failed command had already printed before the message goes to the
      // other stream.
      out_.flush();
      err << where << number << ": " << e.what() << '\n';
      return 2;
    }
    // A stream that failed once drops everything after it: the run has lost its output.
    if (!out_) {
      err << where << number << ": cannot write the output\n";
      return 1;
    }
  }
  // getline ends the loop both at the end of the script and on a read error; only the latter sets
  // the bad bit.
  if (script.bad()) {
    err << (scriptName_.empty() ? "script" : scriptName_) << ": cannot read the script\n";
    return 2;
  }
  return 0;
}

std::string QuoteInput(std::string_view text) {
  return '"' + platform::PrintableText(text, 200) + '"';
}

}  // namespace vn
