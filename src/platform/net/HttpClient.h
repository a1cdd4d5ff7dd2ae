#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vn::platform {

class Engine;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent as is (UTF-8) when not empty
  // The whole exchange, connecting included; when it passes the transfer ends as a failure.
  std::chrono::milliseconds timeout{60'000};
};

// One exchange. It is done once a reply came (any status) or the exchange failed; a failure
// leaves a transport error text and an empty body, so a reply cut short is never taken for one.
class HttpTransfer {
 public:
  bool done() const { return done_; }
  long status() const { return status_; }
  const std::string& body() const { return reply_; }
  const std::string& error() const { return error_; }

 private:
  friend class HttpClient;
  bool done_ = false;
  long status_ = 0;
  std::string reply_;
  std::string error_;
};

struct HttpClientOptions {
  std::size_t maxReplyBytes = 32u << 20;  // a longer reply ends the transfer as a failure
  std::string caBundle;                   // empty: the system's default certificate store
};

// HTTP(S) client on libcurl's multi interface. Send starts a transfer and returns at once;
// Poll, called once per frame, moves every transfer on without blocking and marks finished
// ones done. Certificates and host names are always verified; only http and https are spoken
// and redirects are not followed.
class HttpClient {
 public:
  HttpClient();
  explicit HttpClient(HttpClientOptions options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A request with a bad method or header (control characters, a name that is no token) fails
  // at once without going out.
  std::shared_ptr<const HttpTransfer> Send(HttpRequest request);
  void Poll();
  // Stops a transfer that is still running; it stays not done.
  void Cancel(const std::shared_ptr<const HttpTransfer>& transfer);
  std::size_t running() const { return running_.size(); }

  // Percent-encodes everything but the unreserved characters (A-Z a-z 0-9 - . _ ~).
  static std::string Escape(std::string_view text);
  // Percent-encodes what a URL path cannot carry as is, keeping "/" and the other characters a
  // path segment allows; "." and ".." segments are encoded so nothing resolves them away.
  static std::string EscapePath(std::string_view path);

 private:
  struct Running;
  void Finish(Running& running, int result);

  HttpClientOptions options_;
  void* multi_;
  std::map<void*, std::unique_ptr<Running>> running_;
};

// Makes `client` the engine's HTTP service and polls it every frame after the behaviours'
// updates; returns the poller's id.
int InstallHttpClient(Engine& engine, std::shared_ptr<HttpClient> client);

}  // namespace vn::platform
