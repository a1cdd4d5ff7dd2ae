/*
 * Passes write jobs from the owner's thread to one writer thread through a single waiting slot,
 * and passes outcomes back through a list. One mutex guards the slot, the flags and the list, and
 * one condition variable signals their changes.
 */
#include "platform/files/BackgroundFileWriter.h"

#include <exception>
#include <utility>

namespace vn::platform {

// The thread starts in the initializer list; thread_ is declared last, so all that Run uses exists
// by then.
BackgroundFileWriter::BackgroundFileWriter(std::filesystem::path path)
    : path_(std::move(path)), thread_([this] { Run(); }) {}

BackgroundFileWriter::~BackgroundFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundFileWriter::Write(Produce produce) {
  std::optional<Produce> replaced;
  {
    std::lock_guard lock(mutex_);
    replaced = std::exchange(waiting_, std::move(produce));
  }
  changed_.notify_all();
  // `replaced` (and what it holds) is released here, outside the lock.
}

void BackgroundFileWriter::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !waiting_ && !running_; });
}

bool BackgroundFileWriter::Busy() {
  std::lock_guard lock(mutex_);
  return waiting_ || running_ || !finished_.empty();
}

std::vector<BackgroundFileWriter::Outcome> BackgroundFileWriter::TakeFinished() {
  std::lock_guard lock(mutex_);
  return std::exchange(finished_, {});
}

void BackgroundFileWriter::Run() {
  for (;;) {
    std::optional<Produce> job;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return waiting_ || stopping_; });
      // A write that waits when the owner goes is still done: it is the last state.
      if (!waiting_) return;
      // Emptying the slot and setting running_ under one lock leaves no moment when Wait or Busy
      // could miss the job.
      job = std::exchange(waiting_, std::nullopt);
      running_ = true;
    }
    Outcome outcome;
    try {
      auto bytes = std::make_shared<const FilePieces>((*job)());
      outcome.result = ReplaceFileWithPieces(path_, *bytes);
      if (outcome.result) outcome.bytes = std::move(bytes);
    } catch (const std::exception& e) {
      outcome.result = FileResult::Failure(e.what());
    }
    // Frees what the job captured before Wait can return.
    job.reset();
    {
      std::lock_guard lock(mutex_);
      running_ = false;
      finished_.push_back(std::move(outcome));
    }
    // Wakes Wait; the writer itself loops round to check the slot.
    changed_.notify_all();
  }
}

}  // namespace vn::platform
