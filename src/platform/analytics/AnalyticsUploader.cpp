/*
 * Keeps analytics lines in a deque, mirrors them in an outbox file and posts them in batches from
 * the front. Add appends to both; Poll settles a finished transfer before it considers the next
 * batch, so at most one is on its way. The first inFlight_ lines belong to that batch and keep
 * their places until its answer is known.
 */
#include "platform/analytics/AnalyticsUploader.h"

#include <algorithm>
#include <fstream>

#include <spdlog/spdlog.h>

#include "platform/engine/Due.h"
#include "platform/files/WholeFile.h"
#include "platform/net/HttpClient.h"

namespace vn::platform {

namespace {

// Seconds. With retrySeconds at 30 the waits run 30, 60, 120, 240, 480, then stay at 600.
constexpr float kMaxBackoff = 600.0f;

}  // namespace

AnalyticsUploader::AnalyticsUploader(UploadOptions options) : options_(std::move(options)) {
  // What an earlier run could not send goes first.
  std::ifstream in(options_.outbox);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    bytes_ += line.size() + 1;
    lines_.push_back(std::move(line));
  }
}

void AnalyticsUploader::Add(const std::string& line) {
  lines_.push_back(line);
  bytes_ += line.size() + 1;
  size_t dropped = 0;
  // Lines of a batch on its way stay: they may be accepted yet.
  while (bytes_ > options_.maxBytes && lines_.size() > inFlight_ + 1) {
    // Drops the oldest line behind the batch. With 3 lines in flight and 5 held, index 3 goes and
    // the loop ends at 4, so the newest line stays even when it alone is over the limit.
    bytes_ -= lines_[inFlight_].size() + 1;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(inFlight_));
    ++dropped;
  }
  if (dropped) {
    spdlog::warn("analytics upload: {} line(s) dropped to keep the outbox within {} bytes", dropped,
                 options_.maxBytes);
    Rewrite();
  } else {
    std::ofstream out(options_.outbox, std::ios::app | std::ios::binary);
    out << line << '\n';
    if (!out) spdlog::warn("analytics upload: cannot write {}", options_.outbox.string());
  }
}

void AnalyticsUploader::Rewrite() {
  std::string bytes;
  for (const auto& line : lines_) bytes += line + '\n';
  if (auto result = ReplaceFileAtomically(options_.outbox, bytes); !result)
    spdlog::warn("analytics upload: cannot write the outbox: {}", result.error);
}

float AnalyticsUploader::NextDue() const {
  // Add has no clock, so new lines need a Poll soon to start their waiting time.
  if (transfer_ || (!lines_.empty() && firstWaitingSince_ < 0)) return kDueNow;
  if (lines_.empty()) return kNeverDue;
  const float batch =
      lines_.size() >= options_.batchLines ? kDueNow : firstWaitingSince_ + options_.batchSeconds;
  return std::max(batch, nextTry_);
}

void AnalyticsUploader::Poll(HttpClient& http, float now) {
  if (transfer_) {
    if (!transfer_->done()) return;
    const long status = transfer_->status();
    if (status >= 200 && status < 300) {
      for (size_t i = 0; i < inFlight_ && !lines_.empty(); ++i) {
        bytes_ -= lines_.front().size() + 1;
        lines_.pop_front();
      }
      backoff_ = 0.0f;
      Rewrite();
    } else {
      backoff_ = backoff_ == 0.0f ? options_.retrySeconds : std::min(backoff_ * 2, kMaxBackoff);
      // Holds back a full batch too, since Poll checks nextTry_ whatever the line count.
      nextTry_ = now + backoff_;
      // The address is not logged: it may carry a key of its own.
      spdlog::warn("analytics upload failed ({}); {} line(s) kept, next try in {} s",
                   status ? "status " + std::to_string(status) : transfer_->error(), lines_.size(),
                   backoff_);
    }
    transfer_.reset();
    inFlight_ = 0;
    // Lines still here, including those added during the transfer, start a new wait from now.
    firstWaitingSince_ = lines_.empty() ? -1.0f : now;
  }
  if (lines_.empty()) return;
  if (firstWaitingSince_ < 0) firstWaitingSince_ = now;
  const bool due =
      lines_.size() >= options_.batchLines || now - firstWaitingSince_ >= options_.batchSeconds;
  if (!due || now < nextTry_) return;

  inFlight_ = std::min(lines_.size(), options_.batchLines);
  HttpRequest request;
  request.method = "POST";
  request.url = options_.endpoint;
  request.headers = {{"Content-Type", "application/x-ndjson"}};
  for (size_t i = 0; i < inFlight_; ++i) request.body += lines_[i] + '\n';
  request.timeout = options_.timeout;
  transfer_ = http.Send(std::move(request));
}

}  // namespace vn::platform
