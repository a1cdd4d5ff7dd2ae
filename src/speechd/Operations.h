#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vn::speechd {

// Long-running operations by name. An operation is done when its decode has finished; it is
// forgotten `ttl` after that, whether or not anyone asked for its result.
class Operations {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Operations(std::chrono::milliseconds ttl) : ttl_(ttl) {}

  // A new operation, not started; its name.
  std::string Create();
  void Start(const std::string& name);
  // Ends the operation with a recognize reply, or with an error (`error` holds code and
  // message).
  void Finish(const std::string& name, nlohmann::json response);
  void Fail(const std::string& name, nlohmann::json error);
  void Drop(const std::string& name);
  // The operation as the service shows it; nullopt for an unknown or expired name.
  std::optional<nlohmann::json> Get(const std::string& name);
  // Operations held (not yet expired).
  size_t Size();

 private:
  struct Operation {
    std::chrono::system_clock::time_point created, updated;
    bool started = false;
    bool done = false;
    Clock::time_point doneAt;
    nlohmann::json response;  // or the error
    bool failed = false;
  };
  void Expire();

  std::chrono::milliseconds ttl_;
  std::mutex mutex_;
  std::map<std::string, Operation> operations_;
};

}  // namespace vn::speechd
