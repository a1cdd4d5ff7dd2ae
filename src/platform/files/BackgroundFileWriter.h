#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/WholeFile.h"

namespace vn::platform {

// Replaces one file crash-safely on a thread of its own, so that neither producing the bytes nor
// the disk holds up the frame. At most one write runs; a newer state replaces one that still
// waits (the file only ever needs the latest). Outcomes are collected for the owner's thread.
class BackgroundFileWriter {
 public:
  // Makes the bytes (one string or pieces); runs on the writer thread, so it must own everything
  // it reads.
  using Produce = std::function<FilePieces()>;

  struct Outcome {
    FileResult result;
    // The bytes written (empty on failure), handed back so the owner may keep them.
    std::shared_ptr<const FilePieces> bytes;
  };

  explicit BackgroundFileWriter(std::filesystem::path path);
  // Finishes the running and the waiting write, then stops the thread.
  ~BackgroundFileWriter();
  BackgroundFileWriter(const BackgroundFileWriter&) = delete;
  BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void Write(Produce produce);
  // Blocks until no write runs or waits.
  void Wait();
  // Whether a write runs or waits, or an outcome is still to be taken.
  bool Busy();
  // Outcomes of the writes finished since the previous call, oldest first.
  std::vector<Outcome> TakeFinished();

 private:
  void Run();

  const std::filesystem::path path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Produce> waiting_;
  bool running_ = false;
  bool stopping_ = false;
  std::vector<Outcome> finished_;
  std::thread thread_;
};

}  // namespace vn::platform
