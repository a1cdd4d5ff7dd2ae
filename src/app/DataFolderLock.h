#pragma once

#include <filesystem>
#include <memory>

namespace vn {

// An advisory lock (flock) on "voicenotes.lock" in a data folder: the app holds it while it
// runs, so that commands which rewrite the notes file behind its back can refuse. The kernel
// lets go of it when the process ends, however it ends.
class DataFolderLock {
 public:
  // The lock, or null when another holder has it (or the lock file cannot be made).
  static std::unique_ptr<DataFolderLock> TryAcquire(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace vn
