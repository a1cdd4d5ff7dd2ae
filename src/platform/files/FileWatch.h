#pragma once

#include <cstdint>
#include <filesystem>

namespace vn::platform {

// What a cheap poll sees of a file: a replace gives it a new inode, a rewrite a new size or
// modification time. Compared, never read.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0, modifiedNs = 0;

  static FileStamp Of(const std::filesystem::path& file);
  bool operator==(const FileStamp&) const = default;
};

// Notices when a file is no longer as it was last known (written or read here): one stat, no
// read, so that a frame can afford it.
class FileWatch {
 public:
  explicit FileWatch(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& file() const { return file_; }
  // The file as it is now is the one known here.
  void Know() { known_ = FileStamp::Of(file_); }
  void Know(const FileStamp& stamp) { known_ = stamp; }
  // True when the file differs from the known one; what was seen goes to `seen`.
  bool Changed(FileStamp* seen = nullptr) const;

 private:
  std::filesystem::path file_;
  FileStamp known_;
};

}  // namespace vn::platform
