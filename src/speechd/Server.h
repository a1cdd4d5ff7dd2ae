#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "speechd/ConnectionLimits.h"
#include "speechd/Decoder.h"
#include "speechd/Keys.h"

namespace httplib {
class Server;
}

namespace vn::speechd {

class GuardedHttpServer;
class Metrics;
class Operations;
class WorkerPool;

struct ServerOptions {
  std::string key;             // requests must carry it (or one of `keys`) as ?key= or header
  std::vector<NamedKey> keys;  // named keys, as a key file gives them
  ModelPaths model;
  std::vector<UserWord> words;  // the user's words, which every decoder is set up with
  int workers = 1;              // decodes at once, one decoder (about 110 MB) each
  int waiting = 4;              // decodes that may wait for a worker; more are answered 429
  std::chrono::milliseconds operationTtl{std::chrono::minutes(10)};
  std::size_t maxBody = std::size_t{10} * 1024 * 1024;  // the service's request limit
  ConnectionLimits limits;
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
  // The keys from now on (a key file read again).
  void ReplaceKeys(std::vector<NamedKey> keys);
  // See WorkerPool::WaitLoaded.
  std::string WaitLoaded();

 private:
  void Routes();

  ServerOptions options_;
  std::shared_ptr<KeyRing> keys_;
  std::unique_ptr<Metrics> metrics_;
  std::unique_ptr<Operations> operations_;
  std::unique_ptr<WorkerPool> pool_;
  std::unique_ptr<httplib::Server> http_;
  GuardedHttpServer* guarded_ = nullptr;  // http_, with its connection figures
};

}  // namespace vn::speechd
