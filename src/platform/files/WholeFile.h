#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vn::platform {

// Outcome of a file operation; `error` says what failed and where, for the log. `warning` says
// what went wrong after the operation itself succeeded.
struct FileResult {
  bool ok = true;
  std::string error;
  std::string warning;

  static FileResult Failure(std::string error) { return {false, std::move(error), {}}; }
  explicit operator bool() const { return ok; }
};

struct FileRead {
  bool ok = false;
  bool missing = false;  // nothing at the path; `ok` is false
  std::string bytes;
  std::string error;
};

// Larger than any notes, settings or scene file: what reads more (a link to a device that never
// ends, a file of another kind) fails instead of filling the memory.
inline constexpr size_t kReadLimit = size_t{256} << 20;

// Reads at most `limit` bytes; a longer file, or memory running out, is a failure like any other.
FileRead ReadWholeFile(const std::filesystem::path& path, size_t limit = kReadLimit);

// A file's bytes in memory of their own, which the reader may change in place.
struct FileBuffer {
  bool ok = false;
  bool missing = false;         // nothing at the path; `ok` is false
  std::shared_ptr<char> bytes;  // `size` bytes, kept alive by whoever shares them
  size_t size = 0;
  std::string error;
};

// What ReadWholeFile reads, for a large file read at start-up: most of reading a file of many
// megabytes into fresh memory goes into taking that memory's pages one by one, so a large file's
// pages are taken at once, in parts filled side by side on threads of their own.
FileBuffer ReadFileBuffer(const std::filesystem::path& path, size_t limit = kReadLimit);

// Replaces `path` with `bytes` so that a crash or power cut at any moment leaves either the old
// or the new contents: writes a temporary file beside it, flushes it to disk, renames it over
// the old file and flushes the folder. On failure the old file is untouched and the temporary
// file is gone. When only the flush of the folder fails, the file was replaced: the outcome is
// a success with a warning (the rename may not survive a power cut).
// A symbolic link at `path` stays: its final target is replaced, beside the target. The new file
// is private to the user (0600), or keeps the old file's mode where that is stricter.
FileResult ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// A file's bytes as consecutive pieces, each kept alive here: a large file made of parts kept
// from an earlier write goes to the disk without being joined into one buffer first.
class FilePieces {
 public:
  FilePieces() = default;
  FilePieces(std::string whole) { Add(std::make_shared<const std::string>(std::move(whole))); }
  void Add(std::shared_ptr<const std::string> piece) {
    size_ += piece->size();
    pieces_.push_back(std::move(piece));
  }
  const std::vector<std::shared_ptr<const std::string>>& pieces() const { return pieces_; }
  size_t size() const { return size_; }
  std::string Joined() const;

 private:
  std::vector<std::shared_ptr<const std::string>> pieces_;
  size_t size_ = 0;
};

// The same replace, writing the pieces one after another.
FileResult ReplaceFileWithPieces(const std::filesystem::path& path, const FilePieces& bytes);

// Removes the temporary files that replaces of `path` left behind when their process was killed
// mid-way (those of processes that no longer run); returns how many went.
int RemoveStaleTemporaryFiles(const std::filesystem::path& path);

// The file a write to `path` ends up in: the final target of the symbolic links at `path` (which
// need not exist yet), or `path` itself.
std::filesystem::path WriteTarget(const std::filesystem::path& path);

// Keeps a copy of `from` under the new name `to`, which must not exist yet; the copy is on disk
// when this returns. When `from` cannot be read, a hard link keeps its contents instead.
FileResult CopyFileAside(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vn::platform
