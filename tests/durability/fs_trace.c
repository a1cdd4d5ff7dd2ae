/* Preloaded into the real program, records the file-system calls on one folder in the order they
 * happen, one line each ("open NAME", "write NAME", "fdatasync NAME", "fsync NAME",
 * "rename FROM TO", "close NAME"; NAME relative to the folder, "." for the folder itself), so a
 * test can check the steps of a save from outside, whichever thread does them.
 *   VN_FS_TRACE_DIR  the folder to watch (an absolute path)
 *   VN_FS_TRACE_LOG  the file the lines are appended to */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

/* Descriptors numbered 4096 or higher are passed through but not traced; the range checks in
   opened and on_fd keep them out of the table. */
#define MAX_FDS 4096
#define MAX_NAME 512

/* Guards the name table and is held while a line is logged, so the log order agrees with the
   table's changes. It is not recursive: code holding it must use the real_ functions, not the
   wrappers. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static char names[MAX_FDS][MAX_NAME]; /* name of a watched descriptor, "" otherwise */
/* Stays negative until the first event opens the log. */
static int log_fd = -1;

/* Declares a pointer to the real function and a resolver that fills it on first use. RTLD_NEXT
   looks past this library; a call by plain name would land in the wrapper again. Each wrapper must
   call its resolver before using the pointer. */
#define REAL(ret, name, ...)                                      \
  static ret (*real_##name)(__VA_ARGS__);                         \
  static void resolve_##name(void) {                              \
    if (!real_##name) *(void**)&real_##name = dlsym(RTLD_NEXT, #name); \
  }

REAL(int, open, const char*, int, ...)
REAL(int, open64, const char*, int, ...)
REAL(int, openat, int, const char*, int, ...)
REAL(int, openat64, int, const char*, int, ...)
REAL(ssize_t, write, int, const void*, size_t)
REAL(ssize_t, pwrite, int, const void*, size_t, off_t)
REAL(ssize_t, pwrite64, int, const void*, size_t, off_t)
REAL(ssize_t, writev, int, const struct iovec*, int)
REAL(int, fsync, int)
REAL(int, fdatasync, int)
REAL(int, rename, const char*, const char*)
REAL(int, renameat, int, const char*, int, const char*)
REAL(int, close, int)

/* The name below the watched folder, or NULL when `path` is elsewhere. */
static const char* relative(const char* path) {
  /* The comparison is purely textual, so a relative path or one through a symbolic link does not
     match. With the folder "/data/", trimmed to "/data", the path "/data/a/b" gives "a/b" and
     "/data" gives ".". */
  const char* dir = getenv("VN_FS_TRACE_DIR");
  if (!dir || !*dir || !path) return NULL;
  size_t n = strlen(dir);
  while (n > 1 && dir[n - 1] == '/') --n;
  if (strncmp(path, dir, n) != 0) return NULL;
  if (path[n] == '\0') return ".";
  /* Rejects a sibling that merely shares the prefix, such as "/database" when the folder is
     "/data". */
  if (path[n] != '/') return NULL;
  const char* rest = path + n + 1;
  return *rest ? rest : ".";
}

/* The caller must hold the lock. A null b selects the form with one name. The line is built first
   and written in one call to a file opened for appending, so lines do not interleave. */
static void record(const char* op, const char* a, const char* b) {
  char line[2 * MAX_NAME + 32];
  int len = snprintf(line, sizeof line, b ? "%s %s %s\n" : "%s %s\n", op, a, b);
  if (len <= 0) return;
  if ((size_t)len > sizeof line) len = sizeof line;
  resolve_write();
  /* If the log is not configured or cannot be opened, the event is dropped and the next one tries
     again. */
  if (log_fd < 0) {
    const char* path = getenv("VN_FS_TRACE_LOG");
    resolve_open();
    if (!path || (log_fd = real_open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) < 0)
      return;
  }
  real_write(log_fd, line, (size_t)len);
}

/* An open outside the folder still matters: it clears any name left under a reused number, which
   would otherwise credit later writes to the old file. Failed opens are ignored. */
static void opened(int fd, const char* path) {
  const char* name = relative(path);
  if (fd < 0 || fd >= MAX_FDS || fd == log_fd) return;
  pthread_mutex_lock(&lock);
  if (name) {
    snprintf(names[fd], MAX_NAME, "%s", name);
    record("open", name, NULL);
  } else {
    names[fd][0] = '\0';
  }
  pthread_mutex_unlock(&lock);
}

/* Failed calls leave no line. A close is logged under the name first and only then clears it. */
static void on_fd(const char* op, int fd, int result) {
  if (fd < 0 || fd >= MAX_FDS || result < 0) return;
  pthread_mutex_lock(&lock);
  if (names[fd][0]) record(op, names[fd], NULL);
  if (strcmp(op, "close") == 0) names[fd][0] = '\0';
  pthread_mutex_unlock(&lock);
}

static mode_t mode_of(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = mode_of(flags, args);
  va_end(args);
  resolve_open();
  int fd = real_open(path, flags, mode);
  /* Recorded after the real call, since the descriptor number is its result. */
  opened(fd, path);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = mode_of(flags, args);
  va_end(args);
  resolve_open64();
  int fd = real_open64(path, flags, mode);
  opened(fd, path);
  return fd;
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = mode_of(flags, args);
  va_end(args);
  resolve_openat();
  int fd = real_openat(dirfd, path, flags, mode);
  /* A path relative to another directory descriptor cannot be placed from its text alone, so such
     an open is not traced. */
  if (dirfd == AT_FDCWD || path[0] == '/') opened(fd, path);
  return fd;
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = mode_of(flags, args);
  va_end(args);
  resolve_openat64();
  int fd = real_openat64(dirfd, path, flags, mode);
  if (dirfd == AT_FDCWD || path[0] == '/') opened(fd, path);
  return fd;
}

ssize_t write(int fd, const void* data, size_t size) {
  resolve_write();
  ssize_t n = real_write(fd, data, size);
  /* on_fd takes an int, so the byte count is reduced to success or failure instead of being
     narrowed. A short write counts as a write. */
  if (fd != log_fd) on_fd("write", fd, (int)(n < 0 ? -1 : 0));
  return n;
}

/* Logged as plain "write", like pwrite64 and writev, so a test need not know which call the
   program uses. */
ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
  resolve_pwrite();
  ssize_t n = real_pwrite(fd, data, size, at);
  on_fd("write", fd, (int)(n < 0 ? -1 : 0));
  return n;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t at) {
  resolve_pwrite64();
  ssize_t n = real_pwrite64(fd, data, size, at);
  on_fd("write", fd, (int)(n < 0 ? -1 : 0));
  return n;
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
  resolve_writev();
  ssize_t n = real_writev(fd, iov, count);
  on_fd("write", fd, (int)(n < 0 ? -1 : 0));
  return n;
}

int fsync(int fd) {
  resolve_fsync();
  int r = real_fsync(fd);
  /* Logged once the sync has returned, so a later rename line means the data was flushed before
     that rename was logged. */
  on_fd("fsync", fd, r);
  return r;
}

int fdatasync(int fd) {
  resolve_fdatasync();
  int r = real_fdatasync(fd);
  on_fd("fdatasync", fd, r);
  return r;
}

static void renamed(const char* from, const char* to, int result) {
  const char* a = relative(from);
  const char* b = relative(to);
  /* One end inside the folder is enough; the other is then logged with its full path, as in
     "rename /tmp/x a". Open descriptors keep the name they were opened under. */
  if (result != 0 || (!a && !b)) return;
  pthread_mutex_lock(&lock);
  record("rename", a ? a : from, b ? b : to);
  pthread_mutex_unlock(&lock);
}

int rename(const char* from, const char* to) {
  resolve_rename();
  int r = real_rename(from, to);
  renamed(from, to, r);
  return r;
}

int renameat(int fromdir, const char* from, int todir, const char* to) {
  resolve_renameat();
  int r = real_renameat(fromdir, from, todir, to);
  /* Both ends must be locatable from their text, for the same reason as in openat. */
  if ((fromdir == AT_FDCWD || from[0] == '/') && (todir == AT_FDCWD || to[0] == '/'))
    renamed(from, to, r);
  return r;
}

int close(int fd) {
  /* Recorded before the call: once closed, the number may be reused by another thread. */
  on_fd("close", fd, 0);
  resolve_close();
  return real_close(fd);
}
