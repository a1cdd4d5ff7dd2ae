#include "speechd/Connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <system_error>
#include <thread>

#include "speechd/ApiError.h"

namespace vn::speechd {

namespace {

using Clock = std::chrono::steady_clock;

// A thread for each connection, so that one that is slow delays nobody else; the count of them
// is bounded by the connection limits (a connection past them is answered and closed at once).
class ThreadPerConnection : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      ++running_;
    }
    try {
      std::thread([this, fn = std::move(fn)] {
        fn();
        Done();
      }).detach();
    } catch (const std::system_error&) {
      fn();  // no thread to be had: serve it here rather than leak the socket
      Done();
    }
  }
  // Waits for every connection to end: each has a deadline, or is finishing its answer.
  void shutdown() override {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  void Done() {
    std::lock_guard lock(mutex_);
    if (--running_ == 0) done_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable done_;
  std::size_t running_ = 0;
};

void Address(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  ip.clear();
  port = 0;
  if ((peer ? ::getpeername(fd, raw, &length) : ::getsockname(fd, raw, &length)) != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

// Waits for `events` until `until`; false at the deadline or on an error.
bool WaitFor(int fd, short events, Clock::time_point until) {
  for (;;) {
    // Rounded up, so that a wait never ends before `until` (readers tell a deadline by it).
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// A connection's stream, whose reads all end at one deadline: the headers', then the body's.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(int fd, Clock::time_point deadline) : fd_(fd), deadline_(deadline) {}

  bool is_readable() const override {
    const bool readable = WaitFor(fd_, POLLIN, deadline_);
    if (!readable) timedOut = Clock::now() >= deadline_;
    return readable;
  }
  bool is_writable() const override {
    return WaitFor(fd_, POLLOUT, Clock::now() + std::chrono::seconds(10));
  }
  ssize_t read(char* ptr, size_t size) override {
    if (!WaitFor(fd_, POLLIN, deadline_)) {
      timedOut = Clock::now() >= deadline_;
      return -1;
    }
    ssize_t n;
    do n = ::recv(fd_, ptr, size, 0);
    while (n < 0 && errno == EINTR);
    return n;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    Address(fd_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    Address(fd_, false, ip, port);
  }
  socket_t socket() const override { return fd_; }

  void SetDeadline(Clock::time_point deadline) { deadline_ = deadline; }
  Clock::time_point Deadline() const { return deadline_; }

  mutable bool timedOut = false;
  bool closeAfter = false;
  const ConnectionLimits* limits = nullptr;

 private:
  int fd_;
  Clock::time_point deadline_;
};

// The stream of the request this thread is serving, for the handlers' calls.
thread_local DeadlineStream* current = nullptr;

// Reads and drops what the client still sends, for a short while, so that closing with unread
// data does not reset the connection before the client has read its answer.
void Linger(int fd, Clock::time_point until) {
  ::shutdown(fd, SHUT_WR);
  char buffer[16384];
  std::size_t dropped = 0;
  while (dropped < std::size_t{64} * 1024 * 1024 && WaitFor(fd, POLLIN, until)) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    dropped += static_cast<std::size_t>(n);
  }
}

}  // namespace

GuardedHttpServer::GuardedHttpServer(ConnectionLimits limits, std::function<void()> refused,
                                     std::function<void()> timedOut)
    : limits_(limits), refused_(std::move(refused)), timedOut_(std::move(timedOut)) {
  new_task_queue = [] { return new ThreadPerConnection; };
}

void GuardedHttpServer::RaiseBacklog() {
  // Listening again on a listening socket only changes its queue's length.
  ::listen(svr_sock_, 1024);
}

std::size_t GuardedHttpServer::Open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void GuardedHttpServer::StartBody(std::size_t length, std::size_t maxLength) {
  if (!current || !current->limits) return;
  const ConnectionLimits& l = *current->limits;
  const double seconds =
      static_cast<double>(length ? length : maxLength) / static_cast<double>(l.bodyBytesPerSecond);
  current->SetDeadline(Clock::now() + l.bodyGrace +
                       std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0)));
}

void GuardedHttpServer::CloseAfterAnswer() {
  if (current) current->closeAfter = true;
}

bool GuardedHttpServer::TimedOut() {
  return current && current->timedOut;
}

bool GuardedHttpServer::Enter(const std::string& address) {
  std::lock_guard lock(mutex_);
  std::size_t& mine = byAddress_[address];
  if (open_ >= limits_.total || (limits_.perAddress && mine >= limits_.perAddress)) {
    if (mine == 0) byAddress_.erase(address);
    return false;
  }
  ++open_;
  ++mine;
  return true;
}

void GuardedHttpServer::Leave(const std::string& address) {
  std::lock_guard lock(mutex_);
  --open_;
  if (--byAddress_[address] == 0) byAddress_.erase(address);
}

void GuardedHttpServer::Refuse(socket_t sock) const {
  const std::string body =
      ApiError(503, "UNAVAILABLE",
               "Offline recognition has too many connections open. Try again shortly.")
          .Body();
  const std::string answer = "HTTP/1.1 503 Service Unavailable\r\nRetry-After: " +
                             std::to_string(limits_.retryAfterSeconds) +
                             "\r\nContent-Type: application/json; charset=UTF-8\r\n"
                             "Content-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  (void)::send(sock, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  Linger(sock, Clock::now() + std::chrono::milliseconds(200));
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
  std::string address;
  int port = 0;
  Address(sock, true, address, port);
  if (!Enter(address)) {
    if (refused_) refused_();
    Refuse(sock);
    ::close(sock);
    return true;
  }
  for (std::size_t left = std::max<std::size_t>(keep_alive_max_count_, 1); left > 0; --left) {
    auto headersBy = Clock::now() + limits_.headers;
    if (left != std::max<std::size_t>(keep_alive_max_count_, 1)) {
      // Between requests: idle up to the keep-alive time, ending early when the server stops.
      const auto idleUntil = Clock::now() + limits_.keepAlive;
      bool readable = false;
      while (!readable && svr_sock_ != INVALID_SOCKET && Clock::now() < idleUntil)
        readable = WaitFor(sock, POLLIN,
                           std::min(idleUntil, Clock::now() + std::chrono::milliseconds(100)));
      if (!readable) break;
      headersBy = Clock::now() + limits_.headers;
    }
    DeadlineStream stream(sock, headersBy);
    stream.limits = &limits_;
    current = &stream;
    bool closed = false;
    const bool last = left == 1 || svr_sock_ == INVALID_SOCKET;
    const bool served = process_request(stream, last, closed, nullptr);
    current = nullptr;
    if (stream.timedOut && timedOut_) timedOut_();
    if (stream.closeAfter) {
      Linger(sock, std::min(stream.Deadline(), Clock::now() + std::chrono::seconds(5)));
      break;
    }
    if (!served || closed || last || stream.timedOut) break;
  }
  Leave(address);
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

}  // namespace vn::speechd
