#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

namespace vn::platform {

class HttpClient;
class HttpTransfer;

struct UploadOptions {
  std::string endpoint;             // https://… (plain http only to this machine)
  std::filesystem::path outbox;     // lines not yet accepted by the endpoint, kept across runs
  std::size_t maxBytes = 1u << 20;  // the outbox keeps at most this much, dropping the oldest
  std::size_t batchLines = 100;     // a batch goes out when this many lines wait…
  float batchSeconds = 10.0f;       // …or the oldest has waited this long (engine seconds)
  float retrySeconds = 30.0f;       // first wait after a failed batch; doubles up to 10 minutes
  std::chrono::milliseconds timeout{30'000};
};

// Sends analytics lines to an endpoint in batches (POST, one JSON line per line of the body),
// through the polled HTTP client, so no frame ever waits for the network. A line leaves the
// outbox only when the endpoint answered 2xx for its batch; a failed batch is kept and tried
// again later. Lines dropped to stay within the size limit are counted in a log warning.
class AnalyticsUploader {
 public:
  explicit AnalyticsUploader(UploadOptions options);

  void Add(const std::string& line);
  // One step, once per frame: finishes a transfer that is done, starts the next batch when due.
  void Poll(HttpClient& http, float now);
  // The engine time at which Poll next has work: a batch due, a retry, a transfer to finish.
  float NextDue() const;

  std::size_t waiting() const { return lines_.size(); }
  bool sending() const { return transfer_ != nullptr; }

 private:
  void Rewrite();

  UploadOptions options_;
  std::deque<std::string> lines_;
  std::size_t bytes_ = 0;
  float firstWaitingSince_ = -1.0f;
  float nextTry_ = 0.0f;
  float backoff_ = 0.0f;
  std::size_t inFlight_ = 0;  // lines of the batch on its way, from the front
  std::shared_ptr<const HttpTransfer> transfer_;
};

}  // namespace vn::platform
