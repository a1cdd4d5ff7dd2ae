/*
 * Sends each line to spdlog and then stores it through Keep, which shares the read mark taken_
 * with TakeNew.
 */
#include "platform/engine/EngineLog.h"

#include <iterator>

#include <spdlog/spdlog.h>

namespace vn::platform {

void EngineLog::Write(std::string line) {
  spdlog::debug("{}", line);
  Keep(std::move(line));
}

void EngineLog::Warn(std::string line) {
  spdlog::warn("{}", line);
  Keep(std::move(line));
}

void EngineLog::Error(std::string line) {
  spdlog::error("{}", line);
  Keep(std::move(line));
}

void EngineLog::Keep(std::string line) {
  lines_.push_back(std::move(line));
  if (lines_.size() <= kKept) return;
  // The older half goes at once, so keeping the bound costs little per line.
  const std::size_t dropped = lines_.size() - kKept / 2;
  lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(dropped));
  taken_ = taken_ > dropped ? taken_ - dropped : 0;
}

std::vector<std::string> EngineLog::TakeNew() {
  std::vector<std::string> fresh(lines_.begin() + static_cast<std::ptrdiff_t>(taken_),
                                 lines_.end());
  // Only the mark moves; taken lines stay visible through all().
  taken_ = lines_.size();
  return fresh;
}

}  // namespace vn::platform
