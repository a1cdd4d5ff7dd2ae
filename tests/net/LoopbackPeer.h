#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vn::testing_support {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string target;  // path and query as sent
  std::string body;
  httplib::Headers headers;

  bool Has(const std::string& header) const { return headers.count(header) > 0; }
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct ScriptedReply {
  int status = 200;
  std::string body;
  std::chrono::milliseconds delay{0};
};

// An HTTP peer on 127.0.0.1 at a free port. It records every request and answers each path
// with the replies scripted for it, in order (the last one repeats); an unscripted path gets
// 404 "unscripted".
class LoopbackPeer {
 public:
  LoopbackPeer() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      ScriptedReply reply{404, "unscripted", {}};
      {
        std::lock_guard lock(mutex_);
        requests_.push_back({req.method, req.path, req.target, req.body, req.headers});
        auto it = scripts_.find(req.path);
        if (it != scripts_.end() && !it->second.empty()) {
          reply = it->second.front();
          if (it->second.size() > 1) it->second.pop_front();
        }
      }
      std::this_thread::sleep_for(reply.delay);
      res.status = reply.status;
      res.set_content(reply.body, "application/json");
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Stopping before the accept loop runs would leave the thread running.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackPeer() {
    server_.stop();
    thread_.join();
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void Script(const std::string& path, ScriptedReply reply) {
    std::lock_guard lock(mutex_);
    scripts_[path].push_back(std::move(reply));
  }
  // Forgets the scripts and the requests seen so far.
  void Clear() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
    requests_.clear();
  }
  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::map<std::string, std::deque<ScriptedReply>> scripts_;
};

// A bound, listening socket on 127.0.0.1 that never accepts: connections complete in the
// kernel's backlog and then hear nothing, as from a peer that never answers.
class SilentPeer {
 public:
  SilentPeer() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      if (fd_ >= 0) ::close(fd_);
      throw std::runtime_error("silent peer: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
  }
  ~SilentPeer() { ::close(fd_); }
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_;
  int port_ = 0;
};

// The address of a port on 127.0.0.1 that nothing listens on, so connecting is refused.
inline std::string RefusedBase() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  if (fd >= 0) ::close(fd);
  if (!bound) throw std::runtime_error("refused peer: cannot bind a port on 127.0.0.1");
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

}  // namespace vn::testing_support
