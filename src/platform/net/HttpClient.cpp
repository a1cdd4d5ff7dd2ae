/*
 * Runs HTTP exchanges on one curl multi handle, with no locking, so calls on one client must not
 * overlap. Send checks a request, sets up an easy handle inside a Running record and files that
 * record in running_ under the handle. Poll drives curl, takes each finished record out and lets
 * Finish hand its result to the HttpTransfer the caller shares. Wherever a record leaves early,
 * its easy handle is detached from the multi handle before the record frees it.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/engine/Engine.h"
#include "platform/text/PercentEscape.h"

namespace vn::platform {

// State curl points into while a transfer runs: the body, the error buffer and the record itself.
// It stays behind a unique_ptr so that its address holds while the pointer moves into and out of
// running_.
struct HttpClient::Running {
  std::shared_ptr<HttpTransfer> transfer;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  std::string reply;
  std::size_t maxReply = 0;
  bool tooLong = false;
  char error[CURL_ERROR_SIZE] = {};

  // Also runs for a record Send gives up half built. The buffers are members, so they outlive the
  // handle cleaned up here.
  ~Running() {
    curl_slist_free_all(headers);
    if (easy) curl_easy_cleanup(easy);
  }

  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto& self = *static_cast<Running*>(user);
    const size_t bytes = size * count;
    // The reply never exceeds maxReply, so the subtraction cannot wrap. With a limit of 10 and 8
    // bytes held, a piece of 2 fits and a piece of 3 is refused whole.
    if (bytes > self.maxReply - self.reply.size()) {
      self.tooLong = true;
      return 0;  // makes curl end the transfer with a write error
    }
    self.reply.append(data, bytes);
    return bytes;
  }
};

namespace {

CURLM* Multi(void* m) {
  return static_cast<CURLM*>(m);
}

bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view s) {
  // Without this the loop would accept an empty name or method.
  if (s.empty()) return false;
  for (char c : s)
    if (!IsTokenChar(c)) return false;
  return true;
}

// A value with a line break or NUL would start a header of its own.
bool IsHeaderValue(std::string_view s) {
  // The explicit length keeps the NUL in the set; read as a C string, the literal would end before
  // it.
  return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

HttpClient::HttpClient() : HttpClient(HttpClientOptions{}) {}

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {
  // curl's global setup is per process, so all clients share one call, and constructors racing on
  // other threads wait for it.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("curl_multi_init failed");
}

HttpClient::~HttpClient() {
  for (auto& [easy, running] : running_) {
    curl_multi_remove_handle(Multi(multi_), static_cast<CURL*>(easy));
    // Callers may still hold the transfer; marking it done keeps them from waiting on a client
    // that is gone.
    running->transfer->done_ = true;
    running->transfer->error_ = "HTTP client closed";
  }
  // Frees the easy handles while the multi handle still exists.
  running_.clear();
  curl_multi_cleanup(Multi(multi_));
}

std::shared_ptr<const HttpTransfer> HttpClient::Send(HttpRequest request) {
  auto transfer = std::make_shared<HttpTransfer>();
  // Failures before the start come back as a transfer already done, so callers handle them like
  // any later failure.
  auto fail = [&](std::string error) {
    transfer->done_ = true;
    transfer->error_ = std::move(error);
    return transfer;
  };
  if (!IsToken(request.method)) return fail("invalid HTTP method");
  for (const auto& [name, value] : request.headers)
    if (!IsToken(name) || !IsHeaderValue(value)) return fail("invalid HTTP header");
  // A space or line break would split the request line, so the caller has to escape the URL's
  // parts first.
  if (request.url.find_first_of(std::string_view("\r\n\0 ", 4)) != std::string::npos)
    return fail("invalid URL");

  auto running = std::make_unique<Running>();
  running->transfer = transfer;
  running->body = std::move(request.body);
  running->maxReply = options_.maxReplyBytes;
  running->easy = curl_easy_init();
  if (!running->easy) return fail("curl_easy_init failed");
  CURL* easy = running->easy;

  for (const auto& [name, value] : request.headers) {
    // curl takes "Name:" without a value as an order to drop that header; "Name;" sends it empty.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    // A failed append returns null and leaves the old list intact, so the result is checked before
    // it replaces the pointer the destructor frees.
    curl_slist* grown = curl_slist_append(running->headers, line.c_str());
    if (!grown) return fail("out of memory");
    running->headers = grown;
  }
  // curl would otherwise wait for a "100 Continue" before sending a large body.
  if (curl_slist* grown = curl_slist_append(running->headers, "Expect:")) running->headers = grown;

  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.caBundle.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options_.caBundle.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // curl reads a timeout of 0 as no limit, so zero and negative values get the default of 60000 ms
  // instead.
  const long timeoutMs = request.timeout.count() > 0 ? static_cast<long>(request.timeout.count())
                                                     : HttpRequest{}.timeout.count();
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, running->headers);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Running::Write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, running.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, running->error);

  // A GET with a body takes the other branch, where the custom method overrides the POST that
  // POSTFIELDS implies.
  if (request.method == "GET" && running->body.empty()) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    if (request.method != "POST")
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // curl does not copy this buffer, which is why the body was moved into the record. The size
    // set next lets it contain NUL bytes.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, running->body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(running->body.size()));
  }

  if (curl_multi_add_handle(Multi(multi_), easy) != CURLM_OK)
    return fail("curl_multi_add_handle failed");
  // Uses the copied handle, since `running` is moved from in the same call.
  running_.emplace(easy, std::move(running));
  return transfer;
}

void HttpClient::Poll() {
  if (running_.empty()) return;
  int stillRunning = 0;
  curl_multi_perform(Multi(multi_), &stillRunning);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    auto it = running_.find(message->easy_handle);
    if (it == running_.end()) continue;
    // Copied out first: the message is no longer valid once its handle is removed from the multi
    // handle.
    const CURLcode result = message->data.result;
    std::unique_ptr<Running> done = std::move(it->second);
    running_.erase(it);
    curl_multi_remove_handle(Multi(multi_), done->easy);
    Finish(*done, result);
  }
}

// The status is stored even on failure: a reply cut off midway can show 200 along with an error,
// and 0 means no response arrived.
void HttpClient::Finish(Running& running, int result) {
  HttpTransfer& transfer = *running.transfer;
  long status = 0;
  curl_easy_getinfo(running.easy, CURLINFO_RESPONSE_CODE, &status);
  transfer.status_ = status;
  // Tested first because curl reports this case only as a general write error.
  if (running.tooLong) {
    transfer.error_ = "reply longer than " + std::to_string(options_.maxReplyBytes) + " bytes";
  } else if (result != CURLE_OK) {
    transfer.error_ =
        running.error[0] ? running.error : curl_easy_strerror(static_cast<CURLcode>(result));
  } else {
    transfer.reply_ = std::move(running.reply);
  }
  transfer.done_ = true;
}

// A transfer that is null, finished or from another client matches no record, and nothing happens.
void HttpClient::Cancel(const std::shared_ptr<const HttpTransfer>& transfer) {
  for (auto it = running_.begin(); it != running_.end(); ++it) {
    if (it->second->transfer != transfer) continue;
    curl_multi_remove_handle(Multi(multi_), it->second->easy);
    running_.erase(it);
    return;
  }
}

std::string HttpClient::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Works byte by byte, so a UTF-8 character outside ASCII becomes several escapes.
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      AppendPercentEscaped(out, byte);
    }
  }
  return out;
}

// Expects a raw path: "%" is escaped too, so "%20" would come out as "%2520".
std::string HttpClient::EscapePath(std::string_view path) {
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/";
  std::string out;
  out.reserve(path.size());
  size_t segmentStart = 0;
  // Goes one step past the end so that the last segment, which no "/" closes, is checked as well.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      // A "." or ".." segment would be resolved away by the client or the server.
      const std::string_view segment = path.substr(segmentStart, i - segmentStart);
      if (segment == "." || segment == "..") {
        // The dots were already copied unchanged, so they are cut off and written again: for
        // "a/../b", "a/.." shrinks to "a/" and grows to "a/%2E%2E" before the next "/" is added.
        out.resize(out.size() - segment.size());
        for (size_t n = 0; n < segment.size(); ++n) out += "%2E";
      }
      if (i == path.size()) break;
      segmentStart = i + 1;
    }
    const char c = path[i];
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        kKept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      AppendPercentEscaped(out, byte);
    }
  }
  return out;
}

int InstallHttpClient(Engine& engine, std::shared_ptr<HttpClient> client) {
  engine.services().Set<HttpClient>(client);
  // Taken before the move below, because the order in which the two arguments are evaluated is not
  // fixed. The first callback shares ownership; this pointer does not.
  HttpClient* raw = client.get();
  return engine.AddPoller([client = std::move(client)] { client->Poll(); },
                          [raw] { return raw->running() > 0 ? kDueNow : kNeverDue; });
}

}  // namespace vn::platform
