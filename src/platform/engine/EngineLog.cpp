#include "platform/engine/EngineLog.h"

#include <spdlog/spdlog.h>

namespace vn::platform {

void EngineLog::Write(std::string line) {
  spdlog::debug("{}", line);
  lines_.push_back(std::move(line));
}

std::vector<std::string> EngineLog::TakeNew() {
  std::vector<std::string> fresh(lines_.begin() + static_cast<std::ptrdiff_t>(taken_),
                                 lines_.end());
  taken_ = lines_.size();
  return fresh;
}

}  // namespace vn::platform
