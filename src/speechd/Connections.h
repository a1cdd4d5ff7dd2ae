#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <httplib.h>

#include "speechd/ConnectionLimits.h"

namespace vn::speechd {

// The HTTP server with deadlines and connection limits of its own: every connection has a
// thread, must send its headers within `headers` and its body at `bodyBytesPerSecond`, and is
// answered 503 with Retry-After when too many are open. The library's own timeouts are per
// read, so a client that sends a byte a second would otherwise hold a thread for ever.
class GuardedHttpServer : public httplib::Server {
 public:
  // `refused` is told of each connection answered 503; `timedOut` of each one closed at a
  // deadline, with its address.
  GuardedHttpServer(ConnectionLimits limits, std::function<void()> refused,
                    std::function<void()> timedOut);

  // Lets more connections wait to be accepted than the library's own short queue.
  void RaiseBacklog();
  std::size_t Open() const;

  // From a handler on the connection's thread: the deadline for the request's body, which
  // holds `length` bytes (or is chunked, when `length` is 0).
  static void StartBody(std::size_t length, std::size_t maxLength);
  // From a handler on the connection's thread: the connection ends after this answer, its
  // unread body read and dropped for a short while first so that the client sees the answer.
  static void CloseAfterAnswer();
  // Whether this thread's request ran out of time while it was read.
  static bool TimedOut();

 private:
  bool process_and_close_socket(socket_t sock) override;
  bool Enter(const std::string& address);
  void Leave(const std::string& address);
  void Refuse(socket_t sock) const;

  ConnectionLimits limits_;
  std::function<void()> refused_, timedOut_;
  mutable std::mutex mutex_;
  std::size_t open_ = 0;
  std::map<std::string, std::size_t> byAddress_;
};

}  // namespace vn::speechd
