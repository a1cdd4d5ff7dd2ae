#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "speechd/Decoder.h"

namespace vn::speechd {

// Decoding threads, each with a decoder of its own that it loads when it starts. At most
// `workers` tasks run at once and `waiting` more wait their turn; TrySubmit refuses the rest.
class WorkerPool {
 public:
  // A task gets its thread's decoder, or nullptr when that decoder could not be loaded.
  using Task = std::function<void(Decoder*)>;

  WorkerPool(ModelPaths model, int workers, int waiting, DecoderSettings settings = {});
  // Runs what was accepted, then joins the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  bool TrySubmit(Task task);

  struct Load {
    size_t workers = 0, busy = 0, waiting = 0;
    bool loaded = false;  // every decoder loaded
  };
  Load Current();
  // Blocks until no task runs or waits, or `limit` has passed; whether none is left.
  bool WaitIdle(std::chrono::milliseconds limit);
  // Blocks until every thread has tried to load its decoder; the first failure's message, or
  // empty when all loaded.
  std::string WaitLoaded();

 private:
  void Run();

  ModelPaths model_;
  DecoderSettings settings_;
  size_t capacity_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable loaded_;
  std::condition_variable idle_;
  std::deque<Task> tasks_;
  size_t running_ = 0;
  size_t loading_ = 0;
  std::string loadError_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vn::speechd
