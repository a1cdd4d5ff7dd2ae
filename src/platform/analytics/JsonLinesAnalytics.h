#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/analytics/AdAnalytics.h"
#include "platform/analytics/EventAnalytics.h"

namespace vn::platform {

struct JsonLinesOptions {
  std::filesystem::path file;  // analytics.jsonl in the data folder
  // When a line would take the file past this size, the file becomes <file>.1 (replacing the
  // older one) and a new file starts.
  std::size_t maxBytes = 1u << 20;
  std::function<std::chrono::system_clock::time_point()> now;  // default: the system clock
  // Every line once it is written, for an uploader.
  std::function<void(const std::string& line)> written;
};

// Both analytics interfaces, kept on this machine: every report becomes one JSON line, appended
// at once, with the wall-clock time (UTC), the interface it came through ("via") and its fields.
// A line that cannot be written is kept and written before the next one; what cannot be kept
// within the size limit is dropped with a warning in the log, never silently.
class JsonLinesAnalytics : public EventAnalytics, public AdAnalytics {
 public:
  explicit JsonLinesAnalytics(JsonLinesOptions options);

  void LogEvent(std::string_view text) override;
  void Initialize() override {}
  void ProgressionEvent(ProgressionStatus status, std::string_view name) override;
  void AdEvent(AdAction action, AdType type, std::string_view network,
               std::string_view placement) override;

  const std::filesystem::path& file() const { return options_.file; }
  // Lines waiting because the file could not be written.
  std::size_t unwritten() const { return unwritten_.size(); }

 private:
  void Append(std::string line);
  bool WriteLine(const std::string& line);
  std::string Stamp() const;

  JsonLinesOptions options_;
  std::deque<std::string> unwritten_;
  std::size_t unwrittenBytes_ = 0;
};

}  // namespace vn::platform
