/*
 * Reads whole files up to a size limit and replaces files by way of a temporary one. A replace
 * resolves links, writes and flushes a new file in the target's folder, renames it over the
 * target, then flushes the folder, so the old content stays in place until the complete new
 * content takes over. Temporary names carry the writer's process id, which lets the cleanup tell
 * leftovers from files still in use. Failed system calls come back as messages in the result.
 */
#include "platform/files/WholeFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vn::platform {

namespace {

// Notes, preferences and analytics are the user's alone.
constexpr mode_t kPrivateMode = 0600;

std::string Describe(const std::string& what, const std::filesystem::path& path, int err) {
  return what + " " + path.string() + ": " + std::error_code(err, std::system_category()).message();
}

// Closes on every path out of a function; Release() hands the descriptor back for a checked close.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Leaves -1 behind, so the destructor does not close the number again after another thread may
  // have been given it.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A bare name such as "notes.json" has an empty parent, which could not be opened as a folder; "."
// stands for it.
std::filesystem::path FolderOf(const std::filesystem::path& path) {
  auto folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may accept only part of the bytes; the loop drops what was taken and offers the rest.
    // On false, errno still tells the caller why.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Writes the pieces with as few calls as the kernel takes (writev), going on after short writes.
bool WriteAll(int fd, const FilePieces& bytes) {
  std::vector<iovec> parts;
  parts.reserve(bytes.pieces().size());
  // Empty pieces are left out: with only empty ones remaining, writev would return 0 and `next`
  // would never advance. The const_cast is there because iovec has no const form; writev only
  // reads the data.
  for (const auto& piece : bytes.pieces())
    if (!piece->empty()) parts.push_back({const_cast<char*>(piece->data()), piece->size()});
  size_t next = 0;
  while (next < parts.size()) {
    // One writev call accepts at most IOV_MAX parts, so a longer list goes out in several rounds.
    const int count = static_cast<int>(std::min<size_t>(parts.size() - next, IOV_MAX));
    ssize_t n = ::writev(fd, parts.data() + next, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Moves past what was written. With parts of 10, 20 and 30 bytes and 25 written, the first is
    // finished, the second keeps its last 5 bytes, and the next call starts there.
    for (auto left = static_cast<size_t>(n); left > 0;) {
      iovec& part = parts[next];
      const size_t taken = std::min(left, part.iov_len);
      part.iov_base = static_cast<char*>(part.iov_base) + taken;
      part.iov_len -= taken;
      left -= taken;
      if (part.iov_len == 0) ++next;
    }
  }
  return true;
}

// Writes a new file's bytes and gets them onto the disk. fdatasync suffices for a new file: it
// also flushes the size and block map, which reading the data back needs.
template <typename Bytes>
FileResult WriteNewFile(int rawFd, const std::filesystem::path& path, const Bytes& bytes) {
  // Takes over the descriptor and closes it on every path. A failure leaves the partial file
  // behind for the caller to unlink.
  Fd fd(rawFd);
  if (!WriteAll(fd.get(), bytes)) return FileResult::Failure(Describe("writing", path, errno));
  if (::fdatasync(fd.get()) != 0) return FileResult::Failure(Describe("flushing", path, errno));
  // Closed by hand because close can report a write error that the destructor would ignore.
  if (::close(fd.Release()) != 0) return FileResult::Failure(Describe("closing", path, errno));
  return {};
}

// Makes a rename or a new name in the folder durable.
FileResult SyncFolder(const std::filesystem::path& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0)
    return FileResult::Failure(Describe("flushing folder", folder, errno));
  return {};
}

std::string TemporaryPrefix(const std::filesystem::path& path) {
  // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict, wrongly) of "." + std::string.
  std::string prefix = ".";
  prefix += path.filename().string();
  prefix += ".tmp-";
  return prefix;
}

// For "notes.json" in process 4242 the first name is ".notes.json.tmp-4242-0". The atomic counter
// keeps threads of one process apart, and sharing the target's folder keeps the rename within one
// file system.
std::filesystem::path TemporaryName(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  return FolderOf(path) /
         (TemporaryPrefix(path) + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

// The writer of a temporary file, from its name "<prefix><pid>-<n>"; 0 when the name has no pid.
pid_t WriterOf(std::string_view rest) {
  pid_t pid = 0;
  size_t i = 0;
  // The bound on pid stops the loop before the number can overflow: the largest value it can reach
  // is 999999999.
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && pid < 100000000; ++i)
    pid = pid * 10 + (rest[i] - '0');
  // "4242-0" gives 4242; "-0" and "4242" give 0, as the digits or the dash are missing.
  return i > 0 && i < rest.size() && rest[i] == '-' ? pid : 0;
}

// Signal 0 delivers nothing and only checks that the process exists; EPERM means it does but
// belongs to another user. Zero is ruled out first, since kill would take it as the caller's own
// process group.
bool Running(pid_t pid) {
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace

// `ok` is set only after the end of the file was reached; every failure returns with empty bytes
// and a message.
FileRead ReadWholeFile(const std::filesystem::path& path, size_t limit) {
  FileRead result;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // Only ENOENT counts as missing, so callers can tell an absent file from one that exists but
    // cannot be opened.
    result.missing = errno == ENOENT;
    result.error = Describe("opening", path, errno);
    return result;
  }
  auto tooLarge = [&] {
    result.bytes = std::string();
    result.error = "reading " + path.string() + ": larger than " + std::to_string(limit >> 20) +
                   " MiB, more than this app ever writes";
    return result;
  };
  try {
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) {
      // Checked before the reserve, so that a huge file is refused without asking for its memory.
      if (static_cast<unsigned long long>(info.st_size) > limit) return tooLarge();
      result.bytes.reserve(static_cast<size_t>(info.st_size));
    }
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        result.error = Describe("reading", path, errno);
        result.bytes = std::string();
        return result;
      }
      if (n == 0) break;
      // Checked again for each block, because the file may grow during the read and a pipe or
      // device reports no useful size. A file of exactly `limit` bytes still passes.
      if (result.bytes.size() + static_cast<size_t>(n) > limit) return tooLarge();
      result.bytes.append(buffer, static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    result.bytes = std::string();
    result.error = "reading " + path.string() + ": out of memory";
    return result;
  }
  result.ok = true;
  return result;
}

// Reads a large regular file with several threads, each filling its own range of one anonymous
// mapping; whatever does not suit that goes through `whole`.
FileBuffer ReadFileBuffer(const std::filesystem::path& path, size_t limit) {
  // Smaller files, what is not a regular file, and every failure, read as ReadWholeFile reads.
  auto whole = [&] {
    FileRead read = ReadWholeFile(path, limit);
    FileBuffer result{read.ok, read.missing, nullptr, 0, std::move(read.error)};
    if (read.ok) {
      auto text = std::make_shared<std::string>(std::move(read.bytes));
      result.size = text->size();
      // Shares ownership of the string while pointing at its characters, so the buffer lives as
      // long as any holder of the pointer.
      result.bytes = std::shared_ptr<char>(text, text->data());
    }
    return result;
  };
  constexpr size_t kPart = size_t{4} << 20;
  constexpr size_t kPartsAtMost = 4;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  // A file above the limit also takes this way out, so that ReadWholeFile words the error.
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<unsigned long long>(info.st_size) < kPart ||
      static_cast<unsigned long long>(info.st_size) > limit)
    return whole();
  const size_t size = static_cast<size_t>(info.st_size);
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    FileBuffer result;
    result.error = "reading " + path.string() + ": out of memory";
    return result;
  }
  // From here on the mapping is released with its last owner, on the early returns as well.
  std::shared_ptr<char> bytes(static_cast<char*>(memory), [size](char* at) { ::munmap(at, size); });
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t parts = std::min(kPartsAtMost, size / kPart);
  // Rounded up to whole pages because madvise needs a page-aligned start. With 4096-byte pages,
  // 9000001 bytes make 2 parts and a step of 4501504; the second part ends at the file's size.
  const size_t step = (size / parts + page - 1) / page * page;
  std::atomic<int> failure{0};
  std::atomic<bool> shorter{false};
  auto fill = [&](size_t from) {
    const size_t to = std::min(size, from + step);
    // A kernel without it takes the pages as they are written.
    ::madvise(bytes.get() + from, to - from, MADV_POPULATE_WRITE);
    for (size_t at = from; at < to;) {
      // pread takes its own offset, so the threads can share one descriptor without moving each
      // other's position.
      const ssize_t n = ::pread(fd.get(), bytes.get() + at, to - at, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failure = errno;
      // An end of file inside the range means the file shrank after fstat.
      if (n == 0) shorter = true;
      if (n <= 0) return;
      at += static_cast<size_t>(n);
    }
  };
  std::vector<std::thread> others;
  for (size_t from = step; from < size; from += step) {
    try {
      others.emplace_back(fill, from);
    } catch (const std::system_error&) {
      // When no thread can be started, this one reads the part itself.
      fill(from);
    }
  }
  fill(0);
  // The threads use locals of this function by reference, so all must have ended before any return
  // below.
  for (auto& other : others) other.join();
  if (failure) {
    FileBuffer result;
    result.error = Describe("reading", path, failure);
    return result;
  }
  // The file changed its size while it was read: the parts may not fit together.
  char past = 0;
  // Reading at the old size must give 0 bytes; a byte there means the file grew. Either change
  // leads to a fresh sequential read.
  if (shorter || ::pread(fd.get(), &past, 1, static_cast<off_t>(size)) != 0) return whole();
  return {true, false, std::move(bytes), size, {}};
}

// Follows links to the file itself, since a rename over a link would replace the link and leave
// the file it points to unchanged. A link to a file that does not exist yet yields that file's
// path.
std::filesystem::path WriteTarget(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  // As many links as the kernel follows; a loop of links ends where the rename then fails.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) break;
    std::filesystem::path next = std::filesystem::read_symlink(target, ec);
    if (ec) break;
    // A relative link counts from the folder that holds it: /a/notes pointing to ../b/notes
    // becomes /a/../b/notes.
    target = next.is_absolute() ? next : FolderOf(target) / next;
  }
  return target;
}

std::string FilePieces::Joined() const {
  std::string whole;
  whole.reserve(size_);
  for (const auto& piece : pieces_) whole += *piece;
  return whole;
}

namespace {

template <typename Bytes>
FileResult ReplaceWith(const std::filesystem::path& path, const Bytes& bytes) {
  const std::filesystem::path target = WriteTarget(path);
  std::filesystem::path temp;
  int fd = -1;
  // O_EXCL refuses a name that exists, such as a leftover from an earlier process with the same
  // id; the next attempt gets a new counter value. Any other error ends the loop at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = TemporaryName(target);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return FileResult::Failure(Describe("creating", temp, errno));
  // A mode stricter than ours that the user gave the old file stays.
  if (struct stat old{}; ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
                         (old.st_mode & kPrivateMode) != kPrivateMode)
    ::fchmod(fd, old.st_mode & kPrivateMode);

  if (auto written = WriteNewFile(fd, temp, bytes); !written) {
    ::unlink(temp.c_str());
    return written;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    // The message is built before the unlink, which could overwrite errno.
    auto failure = FileResult::Failure(Describe("renaming over", target, errno));
    ::unlink(temp.c_str());
    return failure;
  }
  FileResult replaced;
  // The new content is already in place here, so a failed folder flush is a warning and not a
  // failure.
  if (auto synced = SyncFolder(FolderOf(target)); !synced) replaced.warning = synced.error;
  return replaced;
}

}  // namespace

FileResult ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  return ReplaceWith(path, bytes);
}

FileResult ReplaceFileWithPieces(const std::filesystem::path& path, const FilePieces& bytes) {
  return ReplaceWith(path, bytes);
}

int RemoveStaleTemporaryFiles(const std::filesystem::path& path) {
  // Resolved as in a replace, because the temporary files lie beside the link's target and bear
  // its name.
  const std::filesystem::path target = WriteTarget(path);
  const std::string prefix = TemporaryPrefix(target);
  int removed = 0;
  std::error_code ec;
  // A folder that cannot be opened gives an empty iteration, and the result is 0.
  for (const auto& entry : std::filesystem::directory_iterator(FolderOf(target), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    // A name without a process id gives 0, which Running rejects, so that file is removed too.
    const pid_t writer = WriterOf(std::string_view(name).substr(prefix.size()));
    // A writer that still runs (this process included) may be in the middle of its replace.
    if (writer == ::getpid() || Running(writer)) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

// Keeps a second copy of `from` under a new name. A file that exists but cannot be read gets a
// hard link instead, which preserves its content without reading it.
FileResult CopyFileAside(const std::filesystem::path& from, const std::filesystem::path& to) {
  FileRead source = ReadWholeFile(from);
  if (source.ok) {
    // O_EXCL makes an existing `to` an error, so an earlier copy is not overwritten.
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateMode);
    if (fd < 0) return FileResult::Failure(Describe("creating", to, errno));
    if (auto written = WriteNewFile(fd, to, std::string_view(source.bytes)); !written) {
      ::unlink(to.c_str());
      return written;
    }
  } else if (source.missing) {
    return FileResult::Failure(source.error);
  } else if (::link(from.c_str(), to.c_str()) != 0) {
    return FileResult::Failure(source.error + "; " + Describe("linking", to, errno));
  }
  // The new name is sure to survive a crash only once its folder is flushed, so here a failed
  // flush is returned as a failure.
  return SyncFolder(FolderOf(to));
}

}  // namespace vn::platform
