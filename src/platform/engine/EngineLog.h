#pragma once

#include <string>
#include <vector>

namespace vn::platform {

// The engine's debug log: lines are kept for the script runner and echoed to spdlog at debug level.
class EngineLog {
 public:
  void Write(std::string line);
  // Every line written since the previous call.
  std::vector<std::string> TakeNew();
  const std::vector<std::string>& all() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  size_t taken_ = 0;
};

}  // namespace vn::platform
