/*
 * Serves recognition over HTTP and ties the request parser, worker pool, operation store and
 * metrics together. A request first passes the pre-routing hook, which checks key and size before
 * the body is read; its route handler then parses a job and hands it to the pool. The synchronous
 * route waits for the worker's result, while the long-running one answers with a name that the
 * client polls. The logger runs last and reads `note`, a per-thread record that the earlier steps
 * fill. Bind has to succeed before Listen is called.
 */
#include "speechd/Server.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <stdexcept>
#include <string_view>

#include <httplib.h>
#include <spdlog/spdlog.h>

#include "speechd/ApiError.h"
#include "speechd/Connections.h"
#include "speechd/Keys.h"
#include "speechd/Metrics.h"
#include "speechd/Operations.h"
#include "speechd/Recognition.h"
#include "speechd/Replies.h"
#include "speechd/Request.h"
#include "speechd/WorkerPool.h"

namespace vn::speechd {

namespace {

void Answer(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, "application/json; charset=UTF-8");
}

void Answer(httplib::Response& res, const ApiError& error) {
  Answer(res, error.code, error.Body());
}

// The answer when the pool refuses a job, shared by both recognize routes.
ApiError Busy() {
  return ApiError(429, "RESOURCE_EXHAUSTED",
                  "Offline recognition is busy with other recordings. Try again shortly.");
}

// Runs the decode; any failure becomes an ApiError.
DecoderSettings WithWords(const std::vector<UserWord>& words) {
  // Only the words are set; the other settings keep their defaults.
  DecoderSettings settings;
  settings.words = words;
  return settings;
}

// Called by the pool's tasks for both routes. A null `decoder` is answered as a model that did not
// load, and a DecoderError is logged and turned into the ApiError that the routes know how to
// report.
nlohmann::json Decode(Decoder* decoder, const RecognizeJob& job) {
  if (!decoder)
    throw ApiError(500, "INTERNAL", "Offline recognition could not load its speech model.");
  try {
    return RecognizeReply(Recognize(*decoder, job), job);
  } catch (const DecoderError& e) {
    spdlog::error("decode failed: {}", e.what());
    throw ApiError(500, "INTERNAL", std::string("Offline recognition failed: ") + e.what());
  }
}

// Decodes one name or value of a query: "json%3Benum-encoding%3Dint" becomes
// "json;enum-encoding=int". An incomplete or non-hex escape such as "%4" stays as written, so
// std::stoi only ever sees two hex digits.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      // Skips the two digits; the loop's own step passes the '%'.
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// The output forms a client may ask for with `$alt`: all of them JSON, and since no reply
// holds an enum, enums by number read the same as by name.
void CheckAlt(const httplib::Request& req) {
  // From the raw query: the library's own parsing splits values at ';'.
  const size_t question = req.target.find('?');
  if (question == std::string::npos) return;
  std::string_view query(req.target);
  query.remove_prefix(question + 1);
  while (!query.empty()) {
    // Splits before decoding, so an encoded "%26" inside a value does not end the pair. For
    // "key=a&alt=json", `amp` is 5 and 6 characters are removed, leaving "alt=json" for the next
    // turn.
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
    const size_t eq = pair.find('=');
    const std::string name = PercentDecoded(pair.substr(0, eq));
    // The loop goes on after a match, so each repeated `alt` has to pass as well.
    if (name != "$alt" && name != "alt") continue;
    // A bare "alt" with no '=' counts as an empty value and is refused below.
    const std::string alt = eq == std::string_view::npos ? "" : PercentDecoded(pair.substr(eq + 1));
    if (alt != "json" && alt != "json;enum-encoding=int" && alt != "json;enum-encoding=string")
      throw InvalidArgument(
          "Offline recognition answers in JSON only, not $alt=" + alt.substr(0, 40) + ".");
  }
}

// Checks `$alt` and the key, from `?key=` or the X-Goog-Api-Key header; the key's name.
std::string Admit(const httplib::Request& req, const KeyRing& keys) {
  // Runs before the key check, so an unsupported format is reported even when the key is missing.
  CheckAlt(req);
  std::vector<std::string> given;
  // Gathers every copy from both places; the same key sent twice is fine, and comparing each with
  // the first is enough to find a difference.
  for (size_t i = 0; i < req.get_param_value_count("key"); ++i)
    given.push_back(req.get_param_value("key", i));
  for (size_t i = 0; i < req.get_header_value_count("X-Goog-Api-Key"); ++i)
    given.push_back(req.get_header_value("X-Goog-Api-Key", i));
  if (given.empty())
    throw ApiError(403, "PERMISSION_DENIED", "The request is missing a valid API key.");
  for (const std::string& other : given)
    if (other != given.front())
      throw InvalidArgument(
          "The request carries two different API keys (in ?key= and the X-Goog-Api-Key "
          "header): send one.");
  if (auto name = keys.Find(given.front())) return *name;
  throw ApiError(403, "PERMISSION_DENIED", "API key not valid. Please pass a valid API key.");
}

std::vector<NamedKey> AllKeys(const ServerOptions& options) {
  std::vector<NamedKey> keys = options.keys;
  // The single key joins the named ones as "default", the name its requests have in the access
  // log.
  if (!options.key.empty()) keys.push_back({"default", options.key});
  return keys;
}

std::string RequestId() {
  // Atomic because handlers run on several threads at once. The count starts at 1 again with each
  // process.
  static std::atomic<unsigned long long> next{1};
  return std::to_string(next++);
}

// What the access log says of the request this thread is serving.
struct RequestNote {
  // The values set here mean "not known": -1 is printed as "-" by Seconds, and a zero `start`
  // marks a request that never reached the pre-routing hook.
  std::chrono::steady_clock::time_point start;
  std::string key = "-";
  double audioSeconds = -1, decodeSeconds = -1;
};
// The hooks and the handler of one request run on the same thread, so no lock is needed. Pool
// tasks run elsewhere and must not write to it.
thread_local RequestNote note;

std::string Seconds(double s) {
  if (s < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", s);
  return text;
}

}  // namespace

// The initializers read `options_`, because `options` has been moved from. Members are built in
// the order the class declares them, so `options_` must stay first there. `pool_` must stay after
// `metrics_` and `operations_`: its tasks hold raw pointers to both, and members are destroyed in
// reverse order.
Server::Server(ServerOptions options)
    : options_(std::move(options)),
      keys_(std::make_shared<KeyRing>(AllKeys(options_))),
      metrics_(std::make_unique<Metrics>()),
      operations_(std::make_unique<Operations>(options_.operationTtl)),
      pool_(std::make_unique<WorkerPool>(options_.model, options_.workers, options_.waiting,
                                         WithWords(options_.words))) {
  Metrics* metrics = metrics_.get();
  auto http = std::make_unique<GuardedHttpServer>(
      options_.limits, [metrics] { metrics->CountRefusedConnection(); },
      [metrics] { metrics->CountTimedOut(); });
  // Taken before the move, as `http_` knows the object only by its base type. The move hands over
  // ownership without moving the object, so the pointer stays good.
  guarded_ = http.get();
  http_ = std::move(http);
  Routes();
}

// The HTTP server goes first, because its handlers reach the pool, operations and metrics through
// `this`.
Server::~Server() {
  Stop();
  http_.reset();
}

int Server::Bind(const std::string& host, int port) {
  // bind_to_any_port returns the chosen port or a negative number; the other branch is brought to
  // the same form, so one test covers both.
  const int bound =
      port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  guarded_->RaiseBacklog();
  return bound;
}

void Server::Listen() {
  http_->listen_after_bind();
}
void Server::Stop() {
  http_->stop();
}
bool Server::IsRunning() const {
  return http_->is_running();
}
void Server::ReplaceKeys(std::vector<NamedKey> keys) {
  // The list is passed on as given; `options_.key` is added only at construction.
  keys_->Replace(std::move(keys));
}
std::string Server::WaitLoaded() {
  return pool_->WaitLoaded();
}

void Server::Routes() {
  http_->set_payload_max_length(options_.maxBody);
  // The library takes whole seconds, and the cast rounds down: 1500 ms becomes 1 s, and less than
  // a second would become 0, hence the minimum of 1.
  http_->set_keep_alive_timeout(std::max<time_t>(
      1, std::chrono::duration_cast<std::chrono::seconds>(options_.limits.keepAlive).count()));

  // After the headers, before the body: the key is checked and a body too large refused
  // before any of it is read, and the body gets its deadline.
  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // A kept-alive connection brings several requests to one thread, so each starts with a fresh
    // note.
    note = RequestNote{std::chrono::steady_clock::now()};
    const bool hasLength = req.has_header("Content-Length");
    // 0 when no length is declared; the size check below is then skipped.
    const auto length = hasLength ? req.get_header_value<std::uint64_t>("Content-Length") : 0;
    try {
      // Only /v1/ paths need a key, so health and metrics probes go without. Admit throws before
      // the assignment, so a refused request is logged with "-".
      if (req.path.rfind("/v1/", 0) == 0) note.key = Admit(req, *keys_);
      if (hasLength && length > options_.maxBody)
        throw InvalidArgument("Request payload size exceeds the limit: " +
                              std::to_string(options_.maxBody) + " bytes.");
    } catch (const ApiError& e) {
      Answer(res, e);
      // The body has not been read. On a reused connection its bytes would be taken for the next
      // request, so the connection has to end with this answer.
      res.set_header("Connection", "close");
      GuardedHttpServer::CloseAfterAnswer();
      return httplib::Server::HandlerResponse::Handled;
    }
    GuardedHttpServer::StartBody(static_cast<std::size_t>(length), options_.maxBody);
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // Runs once the answer is written: the figures and the access log line, which names the key
  // but never holds it, nor audio or transcripts.
  http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    const std::string endpoint = Metrics::Endpoint(req.path);
    metrics_->CountRequest(endpoint, res.status);
    // Probes are counted above but kept out of the access log.
    if (endpoint == "healthz" || endpoint == "metrics") return;
    // A request cut off in its headers never reached the handlers that fill the note.
    const double took =
        note.start == std::chrono::steady_clock::time_point{}
            ? -1
            : std::chrono::duration<double>(std::chrono::steady_clock::now() - note.start).count();
    spdlog::info("access {} key={} {} {} audio={} decode={} took={}",
                 Timestamp(std::chrono::system_clock::now()), note.key, endpoint, res.status,
                 Seconds(note.audioSeconds), Seconds(note.decodeSeconds), Seconds(took));
    // Cleared so that a later request on this thread, cut off in its headers, does not show this
    // one's key and times.
    note = RequestNote{};
  });

  http_->Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
    // Answers 503 until the pool reports a loaded model, so a load balancer or supervisor can hold
    // traffic back.
    const bool ready = pool_->Current().loaded;
    res.status = ready ? 200 : 503;
    res.set_content(ready ? "ok\n" : "loading\n", "text/plain; charset=utf-8");
  });

  http_->Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
    // One snapshot feeds the four pool gauges, so they agree with each other.
    const WorkerPool::Load load = pool_->Current();
    Metrics::Gauges gauges;
    gauges.workers = load.workers;
    gauges.busy = load.busy;
    gauges.waiting = load.waiting;
    gauges.ready = load.loaded;
    gauges.operations = operations_->Size();
    gauges.connections = guarded_->Open();
    res.set_content(metrics_->Render(gauges), "text/plain; version=0.0.4; charset=utf-8");
  });

  // The handler's thread blocks until a worker has decoded the audio, so a waiting request
  // occupies an HTTP thread too.
  http_->Post("/v1/speech:recognize", [this](const httplib::Request& req, httplib::Response& res) {
    try {
      auto job = std::make_shared<RecognizeJob>(ParseRecognizeRequest(req.body, true));
      note.audioSeconds = job->seconds;
      // A promise cannot be copied, so the task and this handler share it, and the figure below,
      // through shared pointers.
      auto reply = std::make_shared<std::promise<nlohmann::json>>();
      auto decodeSeconds = std::make_shared<double>(-1);
      auto future = reply->get_future();
      Metrics* metrics = metrics_.get();
      const bool accepted =
          pool_->TrySubmit([job, reply, decodeSeconds, metrics](Decoder* decoder) {
            const auto started = std::chrono::steady_clock::now();
            try {
              nlohmann::json body = Decode(decoder, *job);
              *decodeSeconds =
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
              // Reached only when Decode succeeds, so failed decodes do not enter the timing
              // figures.
              metrics->ObserveDecode(*decodeSeconds, job->seconds);
              reply->set_value(std::move(body));
            } catch (...) {
              // Carries a failure to the waiting thread, where future.get() throws it again.
              // Without it the handler would not learn why the decode ended.
              reply->set_exception(std::current_exception());
            }
          });
      // Must come before the wait: a refused task never sets the promise.
      if (!accepted) throw Busy();
      nlohmann::json body = future.get();
      // The worker wrote the figure before fulfilling the promise, so it is complete once get()
      // returns. If get() throws, the log shows "-".
      note.decodeSeconds = *decodeSeconds;
      // Added here, not in the worker, so the response stored for a long-running operation has no
      // requestId.
      body["requestId"] = RequestId();
      Answer(res, 200, body.dump());
    } catch (const ApiError& e) {
      Answer(res, e);
    }
  });

  http_->Post("/v1/speech:longrunningrecognize", [this](const httplib::Request& req,
                                                        httplib::Response& res) {
    try {
      // `false` lifts the one-minute limit, which leaves the body size as the bound: 10 MiB of
      // Base64 is about 7.8 MB of audio, some 245 s at 16 kHz mono 16-bit.
      auto job = std::make_shared<RecognizeJob>(ParseRecognizeRequest(req.body, false));
      note.audioSeconds = job->seconds;
      // Created before the task is submitted, because a free worker may call Start with this name
      // at once.
      const std::string name = operations_->Create();
      Operations* operations = operations_.get();
      Metrics* metrics = metrics_.get();
      // The task outlives this handler, so it captures copies, a shared job and pointers to the
      // server's members, never references to locals.
      const bool accepted = pool_->TrySubmit([job, name, operations, metrics](Decoder* decoder) {
        operations->Start(name);
        const auto started = std::chrono::steady_clock::now();
        try {
          nlohmann::json body = Decode(decoder, *job);
          metrics->ObserveDecode(
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
              job->seconds);
          operations->Finish(name, std::move(body));
        } catch (const ApiError& e) {
          // The client already has its 200 by now, so a failure is stored for the next poll
          // instead.
          operations->Fail(name, {{"code", e.RpcCode()}, {"message", e.what()}});
        }
      });
      if (!accepted) {
        // No task will ever finish this operation, so it is removed before the 429 goes out.
        operations_->Drop(name);
        throw Busy();
      }
      Answer(res, 200, nlohmann::json{{"name", name}}.dump());
    } catch (const ApiError& e) {
      Answer(res, e);
    }
  });

  http_->Get(R"(/v1/operations/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    // The part of the path after "/v1/operations/".
    const std::string name = req.matches[1];
    // Unknown and expired names look the same here, so the message below names both. The lifetime
    // is held in milliseconds: the default 600000 is shown as 600 s.
    if (auto body = operations_->Get(name)) {
      Answer(res, 200, body->dump());
      return;
    }
    Answer(res, ApiError(404, "NOT_FOUND",
                         "Operation not found (unknown, or expired after " +
                             std::to_string(options_.operationTtl.count() / 1000) + " s)."));
  });

  // Statuses the library sets itself (unknown path, a body that did not arrive) get the
  // service's shape.
  http_->set_error_handler([this](const httplib::Request&, httplib::Response& res) {
    // The library calls this for error statuses set by the handlers too; a body already present is
    // their own answer and is kept.
    if (!res.body.empty()) return;
    // Tested ahead of the status, since a body that ran out of time would otherwise be reported by
    // whatever status the library chose.
    if (GuardedHttpServer::TimedOut()) {
      res.status = 408;
      Answer(res,
             ApiError(408, "DEADLINE_EXCEEDED",
                      "The request's body did not arrive in time (at least " +
                          std::to_string(options_.limits.bodyBytesPerSecond / 1024) + " KiB/s)."));
      res.set_header("Connection", "close");
    } else if (res.status == 413) {
      // Gives the same answer as the check made before the body is read.
      Answer(res, InvalidArgument("Request payload size exceeds the limit: " +
                                  std::to_string(options_.maxBody) + " bytes."));
    } else if (res.status == 404) {
      Answer(res, ApiError(404, "NOT_FOUND", "No such method."));
    } else {
      Answer(res, ApiError(res.status, res.status < 500 ? "INVALID_ARGUMENT" : "INTERNAL",
                           "The request failed."));
    }
  });
  // Receives what the routes let through, which is anything but an ApiError. The details go to the
  // log only, and the client gets a fixed text.
  http_->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, const std::exception_ptr& error) {
        // Stays "unknown" when the thrown object is not a std::exception.
        std::string what = "unknown";
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        spdlog::error("request failed: {}", what);
        Answer(res, ApiError(500, "INTERNAL", "Offline recognition failed."));
      });
}

}  // namespace vn::speechd
