#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "speechd/Decoder.h"

namespace httplib {
class Server;
}

namespace vn::speechd {

class Operations;
class WorkerPool;

struct ServerOptions {
  std::string key;  // requests must carry it as ?key=
  ModelPaths model;
  int workers = 1;  // decodes at once, one decoder (about 110 MB) each
  int waiting = 4;  // decodes that may wait for a worker; more are answered 429
  std::chrono::milliseconds operationTtl{std::chrono::minutes(10)};
  std::size_t maxBody = std::size_t{10} * 1024 * 1024;  // the service's request limit
};

// The offline recognizer's HTTP side: POST /v1/speech:recognize,
// POST /v1/speech:longrunningrecognize and GET /v1/operations/{name}, with the service's
// request, reply and error shapes.
class Server {
 public:
  // Starts the workers, which load their decoders in the background.
  explicit Server(ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds `host`:`port` (0: a free port) and returns the port; throws std::runtime_error.
  int Bind(const std::string& host, int port);
  // Serves until Stop; call after Bind.
  void Listen();
  void Stop();
  bool IsRunning() const;
  // See WorkerPool::WaitLoaded.
  std::string WaitLoaded();

 private:
  void Routes();

  ServerOptions options_;
  std::unique_ptr<Operations> operations_;
  std::unique_ptr<WorkerPool> pool_;
  std::unique_ptr<httplib::Server> http_;
};

}  // namespace vn::speechd
