/*
 * Keeps long-running operations in a map under one mutex, from creation through completion to
 * expiry. A caller creates a name, reports progress and the outcome under it, and polls for a JSON
 * view. No timer runs: finished entries are swept when an operation is created, looked up or
 * counted. Expiry is measured on the steady clock, so changes to the wall clock do not affect it;
 * the times shown to clients come from the system clock.
 */
#include "speechd/Operations.h"

#include <random>

#include "speechd/Replies.h"

namespace vn::speechd {

std::string Operations::Create() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::lock_guard lock(mutex_);
  Expire();
  std::string name;
  do {
    // The sum lies between 10^18 and 10^19 - 1, so a name always has 19 digits and the addition
    // stays within 64 bits.
    name = std::to_string(random() % 9'000'000'000'000'000'000ULL + 1'000'000'000'000'000'000ULL);
  } while (operations_.count(name));
  Operation& op = operations_[name];
  op.created = op.updated = std::chrono::system_clock::now();
  return name;
}

void Operations::Start(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = operations_.find(name);
  if (it == operations_.end()) return;
  it->second.started = true;
  it->second.updated = std::chrono::system_clock::now();
}

void Operations::Finish(const std::string& name, nlohmann::json response) {
  std::lock_guard lock(mutex_);
  auto it = operations_.find(name);
  // The name may have been dropped in the meantime; the result is then discarded and no entry is
  // made for it.
  if (it == operations_.end()) return;
  it->second.done = true;
  it->second.doneAt = Clock::now();
  it->second.updated = std::chrono::system_clock::now();
  it->second.response = std::move(response);
}

void Operations::Fail(const std::string& name, nlohmann::json error) {
  Finish(name, std::move(error));
  std::lock_guard lock(mutex_);
  if (auto it = operations_.find(name); it != operations_.end()) it->second.failed = true;
}

void Operations::Drop(const std::string& name) {
  std::lock_guard lock(mutex_);
  operations_.erase(name);
}

std::optional<nlohmann::json> Operations::Get(const std::string& name) {
  std::lock_guard lock(mutex_);
  // Sweeping before the lookup keeps an expired result from being returned just because nothing
  // had removed it yet.
  Expire();
  auto it = operations_.find(name);
  if (it == operations_.end()) return std::nullopt;
  const Operation& op = it->second;
  nlohmann::json body{
      {"name", name},
      {"metadata",
       {{"@type", "type.googleapis.com/google.cloud.speech.v1.LongRunningRecognizeMetadata"},
        {"progressPercent", op.done ? 100 : 0},
        {"startTime", Timestamp(op.created)},
        {"lastUpdateTime", Timestamp(op.updated)}}},
      {"done", op.done}};
  if (op.done && op.failed) {
    body["error"] = op.response;
  } else if (op.done) {
    nlohmann::json response{
        {"@type", "type.googleapis.com/google.cloud.speech.v1.LongRunningRecognizeResponse"}};
    // Merges the reply's fields in beside "@type", so the stored response must be a JSON object.
    response.update(op.response);
    body["response"] = std::move(response);
  }
  return body;
}

size_t Operations::Size() {
  std::lock_guard lock(mutex_);
  Expire();
  return operations_.size();
}

void Operations::Expire() {
  const auto now = Clock::now();
  // An unfinished operation stays however old it is. erase returns the following iterator, which
  // keeps the walk valid after a removal.
  for (auto it = operations_.begin(); it != operations_.end();)
    it = it->second.done && now - it->second.doneAt >= ttl_ ? operations_.erase(it) : std::next(it);
}

}  // namespace vn::speechd
