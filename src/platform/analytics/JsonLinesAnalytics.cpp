/*
 * Turns each report into one JSON object and passes it to Append, which queues it and then drains
 * the queue to the file from the front. The queue is normally empty between calls; after a failed
 * write it holds the backlog, and the next report sets off the retry. WriteLine opens and closes
 * the file for every line and moves it aside first when the line would not fit.
 */
#include "platform/analytics/JsonLinesAnalytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "platform/text/UtcTime.h"

namespace vn::platform {

namespace {

// A write may take only part of the bytes, so this continues from where the last one stopped. A
// signal's interruption is retried; any other error, or a write of nothing, ends it with false.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(JsonLinesOptions options) : options_(std::move(options)) {
  if (!options_.now) options_.now = [] { return std::chrono::system_clock::now(); };
}

std::string JsonLinesAnalytics::Stamp() const {
  return FormatUtc(options_.now());
}

void JsonLinesAnalytics::LogEvent(std::string_view text) {
  nlohmann::ordered_json line = {
      {"time", Stamp()}, {"via", "event-analytics"}, {"event", std::string(text)}};
  // Invalid UTF-8 is replaced instead of making dump throw, and the indent of -1 keeps the object
  // on one line.
  Append(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void JsonLinesAnalytics::ProgressionEvent(ProgressionStatus status, std::string_view name) {
  nlohmann::ordered_json line = {{"time", Stamp()},
                                 {"via", "ad-analytics"},
                                 {"progression", ToString(status)},
                                 {"name", std::string(name)}};
  Append(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void JsonLinesAnalytics::AdEvent(AdAction action, AdType type, std::string_view network,
                                 std::string_view placement) {
  nlohmann::ordered_json line = {{"time", Stamp()},
                                 {"via", "ad-analytics"},
                                 {"ad", ToString(action)},
                                 {"adType", ToString(type)},
                                 {"network", std::string(network)},
                                 {"placement", std::string(placement)}};
  Append(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void JsonLinesAnalytics::Append(std::string line) {
  line += '\n';
  unwrittenBytes_ += line.size();
  unwritten_.push_back(std::move(line));
  size_t dropped = 0;
  // Oldest reports go first; the one just added stays, even if it alone exceeds the limit.
  while (unwrittenBytes_ > options_.maxBytes && unwritten_.size() > 1) {
    unwrittenBytes_ -= unwritten_.front().size();
    unwritten_.pop_front();
    ++dropped;
  }
  if (dropped)
    spdlog::warn("analytics: {} unwritten report(s) dropped to stay within {} bytes", dropped,
                 options_.maxBytes);
  while (!unwritten_.empty()) {
    if (!WriteLine(unwritten_.front())) {
      spdlog::warn("analytics: cannot write {} ({}); {} report(s) kept for the next try",
                   options_.file.string(), std::strerror(errno), unwritten_.size());
      return;
    }
    unwrittenBytes_ -= unwritten_.front().size();
    if (options_.written) {
      // The line leaves the queue before the callback runs, so a callback that throws or reports
      // again cannot cause it to be written twice. It is passed on without its newline.
      std::string written = std::move(unwritten_.front());
      written.pop_back();
      unwritten_.pop_front();
      options_.written(written);
    } else {
      unwritten_.pop_front();
    }
  }
}

bool JsonLinesAnalytics::WriteLine(const std::string& line) {
  const std::string path = options_.file.string();
  struct stat st {};
  // With a limit of 1000 and a file of 950 bytes, a 50-byte line still fits and a 51-byte one
  // moves the file aside. An empty file is never moved, so an oversized line gets written anyway.
  if (::stat(path.c_str(), &st) == 0 && st.st_size > 0 &&
      static_cast<size_t>(st.st_size) + line.size() > options_.maxBytes) {
    const std::string old = path + ".1";
    if (std::rename(path.c_str(), old.c_str()) != 0) return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat before {};
  const bool sized = ::fstat(fd, &before) == 0;
  const bool ok = WriteAll(fd, line);
  // The truncation, the log call and close can all change errno, which Append reads for its
  // warning.
  const int saved = errno;
  // A line cut short (a full disk) is taken back, so the retry does not follow half a line.
  if (!ok && sized && ::ftruncate(fd, before.st_size) != 0)
    spdlog::warn("analytics: a partly written line stays in {}", path);
  ::close(fd);
  errno = saved;
  return ok;
}

}  // namespace vn::platform
