#pragma once

#include <chrono>
#include <cstddef>

namespace vn::speechd {

// How long a connection may take and how many may be open; see GuardedHttpServer.
struct ConnectionLimits {
  std::chrono::milliseconds headers{5000};     // from connecting (or a keep-alive's next byte)
  std::chrono::milliseconds bodyGrace{10000};  // a body's allowance on top of its rate
  std::size_t bodyBytesPerSecond = 16 * 1024;  // the slowest upload that is let finish
  std::chrono::milliseconds keepAlive{5000};
  std::size_t total = 512;      // connections open at once; more are answered 503
  std::size_t perAddress = 32;  // from one client address (0: no limit of its own)
  int retryAfterSeconds = 2;
};

}  // namespace vn::speechd
