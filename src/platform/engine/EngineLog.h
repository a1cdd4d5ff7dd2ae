#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vn::platform {

// The engine's log: what components write is kept for the script runner's `log` and tests, and
// goes to the program's logger at its level (debug lines are for developers; warnings and
// errors, a save that failed or a file that could not be read, reach the user's terminal and
// log file). Only the newest lines are kept, so a long run does not grow without end.
class EngineLog {
 public:
  static constexpr std::size_t kKept = 10'000;

  void Write(std::string line);  // a debug line
  void Warn(std::string line);
  void Error(std::string line);
  // Every line written since the previous call (of those still kept).
  std::vector<std::string> TakeNew();
  const std::vector<std::string>& all() const { return lines_; }

 private:
  void Keep(std::string line);

  std::vector<std::string> lines_;
  std::size_t taken_ = 0;
};

}  // namespace vn::platform
