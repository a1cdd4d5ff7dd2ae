/*
 * Detects file changes by comparing stat results with a remembered stamp. A file that cannot be
 * examined gets the default stamp, so its disappearance counts as a change.
 */
#include "platform/files/FileWatch.h"

#include <sys/stat.h>

namespace vn::platform {

FileStamp FileStamp::Of(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

bool FileWatch::Changed(FileStamp* seen) const {
  const FileStamp stamp = FileStamp::Of(file_);
  // Filled in even when nothing changed.
  if (seen) *seen = stamp;
  return stamp != known_;
}

}  // namespace vn::platform
