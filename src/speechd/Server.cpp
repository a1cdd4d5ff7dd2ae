#include "speechd/Server.h"

#include <atomic>
#include <future>
#include <stdexcept>

#include <httplib.h>
#include <openssl/crypto.h>
#include <spdlog/spdlog.h>

#include "speechd/ApiError.h"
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

ApiError Busy() {
  return ApiError(429, "RESOURCE_EXHAUSTED",
                  "Offline recognition is busy with other recordings. Try again shortly.");
}

// Runs the decode; any failure becomes an ApiError.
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

std::string RequestId() {
  static std::atomic<unsigned long long> next{1};
  return std::to_string(next++);
}

}  // namespace

Server::Server(ServerOptions options)
    : options_(std::move(options)),
      operations_(std::make_unique<Operations>(options_.operationTtl)),
      pool_(std::make_unique<WorkerPool>(options_.model, options_.workers, options_.waiting)),
      http_(std::make_unique<httplib::Server>()) {
  Routes();
}

Server::~Server() {
  Stop();
  http_.reset();
}

int Server::Bind(const std::string& host, int port) {
  const int bound =
      port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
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
std::string Server::WaitLoaded() {
  return pool_->WaitLoaded();
}

void Server::Routes() {
  http_->set_payload_max_length(options_.maxBody);

  auto authorized = [this](const httplib::Request& req, httplib::Response& res) {
    if (!req.has_param("key")) {
      Answer(res, ApiError(403, "PERMISSION_DENIED", "The request is missing a valid API key."));
      return false;
    }
    const std::string key = req.get_param_value("key");
    if (key.size() != options_.key.size() ||
        CRYPTO_memcmp(key.data(), options_.key.data(), key.size()) != 0) {
      Answer(res,
             ApiError(403, "PERMISSION_DENIED", "API key not valid. Please pass a valid API key."));
      return false;
    }
    return true;
  };

  http_->Post("/v1/speech:recognize",
              [this, authorized](const httplib::Request& req, httplib::Response& res) {
                if (!authorized(req, res)) return;
                try {
                  auto job = std::make_shared<RecognizeJob>(ParseRecognizeRequest(req.body, true));
                  auto reply = std::make_shared<std::promise<nlohmann::json>>();
                  auto future = reply->get_future();
                  const bool accepted = pool_->TrySubmit([job, reply](Decoder* decoder) {
                    try {
                      reply->set_value(Decode(decoder, *job));
                    } catch (...) {
                      reply->set_exception(std::current_exception());
                    }
                  });
                  if (!accepted) throw Busy();
                  nlohmann::json body = future.get();
                  body["requestId"] = RequestId();
                  Answer(res, 200, body.dump());
                } catch (const ApiError& e) {
                  Answer(res, e);
                }
              });

  http_->Post("/v1/speech:longrunningrecognize",
              [this, authorized](const httplib::Request& req, httplib::Response& res) {
                if (!authorized(req, res)) return;
                try {
                  auto job = std::make_shared<RecognizeJob>(ParseRecognizeRequest(req.body, false));
                  const std::string name = operations_->Create();
                  Operations* operations = operations_.get();
                  const bool accepted = pool_->TrySubmit([job, name, operations](Decoder* decoder) {
                    operations->Start(name);
                    try {
                      operations->Finish(name, Decode(decoder, *job));
                    } catch (const ApiError& e) {
                      operations->Fail(name, {{"code", e.RpcCode()}, {"message", e.what()}});
                    }
                  });
                  if (!accepted) {
                    operations_->Drop(name);
                    throw Busy();
                  }
                  Answer(res, 200, nlohmann::json{{"name", name}}.dump());
                } catch (const ApiError& e) {
                  Answer(res, e);
                }
              });

  http_->Get(R"(/v1/operations/(.+))", [this, authorized](const httplib::Request& req,
                                                          httplib::Response& res) {
    if (!authorized(req, res)) return;
    const std::string name = req.matches[1];
    if (auto body = operations_->Get(name)) {
      Answer(res, 200, body->dump());
      return;
    }
    Answer(res, ApiError(404, "NOT_FOUND",
                         "Operation not found (unknown, or expired after " +
                             std::to_string(options_.operationTtl.count() / 1000) + " s)."));
  });

  // Statuses the library sets itself (unknown path, body too large) get the service's shape.
  http_->set_error_handler([this](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    if (res.status == 413)
      Answer(res, InvalidArgument("Request payload size exceeds the limit: " +
                                  std::to_string(options_.maxBody) + " bytes."));
    else if (res.status == 404)
      Answer(res, ApiError(404, "NOT_FOUND", "No such method."));
    else
      Answer(res, ApiError(res.status, res.status < 500 ? "INVALID_ARGUMENT" : "INTERNAL",
                           "The request failed."));
  });
  http_->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, const std::exception_ptr& error) {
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
