/*
 * Runs submitted tasks on threads that each keep one decoder for life. The counters, queue and
 * stop flag share one mutex, and tasks run outside it. A thread whose decoder failed to load still
 * serves tasks, passing them null, so accepted work does not get stuck.
 */
#include "speechd/WorkerPool.h"

#include <memory>

#include <spdlog/spdlog.h>

namespace vn::speechd {

// With 2 workers and 3 waiting, capacity is 5, running and queued together. The loading count is
// set before any thread starts, as each thread decrements it.
WorkerPool::WorkerPool(ModelPaths model, int workers, int waiting, DecoderSettings settings)
    : model_(std::move(model)),
      settings_(std::move(settings)),
      capacity_(static_cast<size_t>(std::max(workers, 1) + std::max(waiting, 0))),
      loading_(static_cast<size_t>(std::max(workers, 1))) {
  for (int i = 0; i < std::max(workers, 1); ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

bool WorkerPool::TrySubmit(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || tasks_.size() + running_ >= capacity_) return false;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

WorkerPool::Load WorkerPool::Current() {
  std::lock_guard lock(mutex_);
  return {threads_.size(), running_, tasks_.size(), loading_ == 0 && loadError_.empty()};
}

bool WorkerPool::WaitIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, limit, [this] { return tasks_.empty() && running_ == 0; });
}

std::string WorkerPool::WaitLoaded() {
  std::unique_lock lock(mutex_);
  loaded_.wait(lock, [this] { return loading_ == 0; });
  return loadError_;
}

void WorkerPool::Run() {
  std::unique_ptr<Decoder> decoder;
  try {
    decoder = std::make_unique<Decoder>(model_, settings_);
  } catch (const DecoderError& e) {
    spdlog::error("{}", e.what());
    std::lock_guard lock(mutex_);
    if (loadError_.empty()) loadError_ = e.what();
  }
  {
    std::lock_guard lock(mutex_);
    --loading_;
  }
  loaded_.notify_all();

  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // An empty queue here means stopping; while tasks remain, a stop request does not end the
      // thread, so the destructor drains the queue.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
      ++running_;
    }
    task(decoder.get());
    std::lock_guard lock(mutex_);
    --running_;
    if (running_ == 0 && tasks_.empty()) idle_.notify_all();
  }
}

}  // namespace vn::speechd
