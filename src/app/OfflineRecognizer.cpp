/*
 * Runs the speech program as a child process and starts it again when it ends. Start launches the
 * first child and blocks until it prints its address. From then on repeated calls of Poll drive
 * the states: Running until the child ends, Restarting while ChildEnded sets the pauses and
 * StepStarting launches the next child and reads its address, Stopped when the tries are used up.
 * Spawn makes the children; Stop kills them and leaves their pids in `ended_` for Reap. Address,
 * key and generation change together, once a new child has announced itself.
 */
#include "app/OfflineRecognizer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <spdlog/spdlog.h>

#include "platform/android/ShareCommand.h"

extern char** environ;

namespace vn {

namespace {

constexpr const char* kKeyVariable = "VOICENOTES_SPEECHD_KEY";
// The space belongs to the prefix: what follows its 10 characters is taken as the base address,
// with no further trimming.
constexpr const char* kListening = "listening ";
// Limits what is collected from a child that keeps printing without a newline.
constexpr std::size_t kLongestLine = 200;

// Turns 24 random bytes into 48 hex digits. It loops because getrandom may deliver fewer bytes
// than asked for or be interrupted by a signal.
std::string RandomKey() {
  unsigned char bytes[24];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno != EINTR) throw OfflineRecognizerError("no random numbers for a key");
    if (n > 0) got += static_cast<size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

// Waits for the child's first line; empty on end of file or timeout.
std::string ReadLine(int fd, std::chrono::milliseconds timeout) {
  // A fixed end time, so that interrupted polls or a child sending a byte now and then cannot
  // stretch the wait.
  const auto until = std::chrono::steady_clock::now() + timeout;
  std::string line;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return {};
    if (c == '\n') return line;
    if (line.size() > kLongestLine) return {};
    line += c;
  }
}

std::string ExitText(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + ::strsignal(WTERMSIG(status));
  return "unknown status";
}

// Sets the descriptor to -1, so a second Close does nothing instead of closing a number the system
// has since given to another file.
void Close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::filesystem::path FindSpeechdProgram() {
  std::error_code ec;
  // The variable wins without a look at the file; Start tests later whether it can be executed.
  if (const char* env = std::getenv("VOICENOTES_SPEECHD"); env && *env) return env;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const auto& candidate : {exe.parent_path() / "voicenotes-speechd",
                                  exe.parent_path() / "../libexec/voicenotes/voicenotes-speechd"})
      if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

OfflineRecognizer::OfflineRecognizer(Options options) : options_(std::move(options)) {}

// Forks a child with a fresh key and two pipes and returns without waiting for it to listen. When
// a pipe or the fork fails, it closes what it had opened and throws.
OfflineRecognizer::Child OfflineRecognizer::Spawn() const {
  Child child;
  child.key = RandomKey();

  // Everything the child needs is made before fork: after it, only exec-safe calls.
  const std::string programText = program_.string();
  std::vector<std::string> args = {programText,         "--listen",    "127.0.0.1:0",
                                   "--exit-with-stdin", "--log-level", "warn"};
  args.insert(args.end(), options_.arguments.begin(), options_.arguments.end());
  if (std::error_code ec;
      !options_.wordsFile.empty() && std::filesystem::is_regular_file(options_.wordsFile, ec)) {
    args.push_back("--words");
    args.push_back(options_.wordsFile.string());
  }
  // `argv` and `envp` point into the strings of `args` and `env`, so neither vector may change
  // once its pointers are taken. execve needs a null pointer at the end of both.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child gets its own key and none of ours (the service key it has no use for).
  std::vector<std::string> env = platform::EnvironmentWithoutSecrets(environ);
  env.push_back(std::string(kKeyVariable) + "=" + child.key);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // `in` leads to the child's standard input, `out` comes from its standard output. O_CLOEXEC
  // keeps these descriptors out of other programs this process executes; the copies dup2 makes in
  // the child do not carry the flag and survive execve.
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) throw OfflineRecognizerError("cannot make a pipe");
  if (::pipe2(out, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    throw OfflineRecognizerError("cannot make a pipe");
  }
  // The child's end blocks as usual; only our end is read without waiting.
  ::fcntl(out[1], F_SETFL, ::fcntl(out[1], F_GETFL) & ~O_NONBLOCK);
  // Read before the fork, so the child can compare: if the parent has died before prctl took
  // effect, no death signal would ever come.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  // The child leaves with _exit, which skips the parent's exit handlers and buffered output that
  // it has inherited. A failed execve shows up later as "exit code 127".
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the parent died before the line above
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    throw OfflineRecognizerError("cannot start the offline recognizer");
  }
  child.pid = pid;
  child.stdinPipe = in[1];
  child.stdoutPipe = out[0];
  return child;
}

std::unique_ptr<OfflineRecognizer> OfflineRecognizer::Start(const Options& options) {
  const std::filesystem::path program =
      options.program.empty() ? FindSpeechdProgram() : options.program;
  if (program.empty() || ::access(program.c_str(), X_OK) != 0)
    throw OfflineRecognizerError("Offline recognition is not installed (no voicenotes-speechd" +
                                 (program.empty() ? std::string() : " at " + program.string()) +
                                 "). Set a speech service key to use the cloud service.");

  // From here on a throw destroys `self`, and its destructor ends a child that is still running.
  std::unique_ptr<OfflineRecognizer> self(new OfflineRecognizer(options));
  self->program_ = program;
  self->running_ = self->Spawn();
  Child& child = self->running_;
  const std::string line = ReadLine(child.stdoutPipe, options.startTimeout);
  // Only the first line is wanted. With the reading end closed, a child that prints more to its
  // standard output gets SIGPIPE or a write error.
  Close(child.stdoutPipe);
  if (!line.starts_with(kListening)) {
    int status = 0;
    std::string why = "it did not answer in time";
    if (::waitpid(child.pid, &status, WNOHANG) == child.pid) {
      why = "it stopped with " + ExitText(status);
      // waitpid has reaped this child, so the destructor must not signal or wait for its pid any
      // more.
      child.pid = -1;
    }
    throw OfflineRecognizerError("Offline recognition could not start (" + program.string() + ": " +
                                 why + "). Set a speech service key to use the cloud service.");
  }
  self->baseUrl_ = line.substr(std::strlen(kListening));
  self->key_ = child.key;
  self->generation_ = 1;
  self->startedAt_ = Clock::now();
  return self;
}

OfflineRecognizer::~OfflineRecognizer() {
  // The listening child is asked to stop and given a moment; the others were killed already.
  Close(running_.stdinPipe);
  Close(running_.stdoutPipe);
  if (running_.pid > 0) {
    ::kill(running_.pid, SIGTERM);
    bool gone = false;
    // Up to 200 checks 10 ms apart give the child about 2 seconds before it is killed. ECHILD
    // means there is no such child left to wait for, so it counts as gone.
    for (int i = 0; i < 200 && !gone; ++i) {
      const pid_t r = ::waitpid(running_.pid, nullptr, WNOHANG);
      gone = r == running_.pid || (r < 0 && errno == ECHILD);
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!gone) Stop(running_);
  }
  Stop(starting_);
  // Must come after both calls of Stop, which add to this list. Its pids have all been sent
  // SIGKILL, so the blocking wait should be short, and no zombies remain.
  for (const pid_t pid : ended_) ::waitpid(pid, nullptr, 0);
}

// Kills a child at once; it is reaped by a later Poll (or the destructor).
void OfflineRecognizer::Stop(Child& child) {
  Close(child.stdinPipe);
  Close(child.stdoutPipe);
  if (child.pid > 0) {
    ::kill(child.pid, SIGKILL);
    ended_.push_back(child.pid);
  }
  // Empties the slot; a pid of -1 is how StepStarting sees that it may launch the next child.
  child = Child{};
}

// Collects killed children without waiting. One that has not ended yet stays in the list for the
// next call; ECHILD removes an entry too, or it would stay forever.
void OfflineRecognizer::Reap() {
  std::erase_if(ended_, [](pid_t pid) {
    const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

// Counts a start that failed (or a child that went away) and plans the next try, or gives up.
void OfflineRecognizer::ChildEnded(const std::string& why) {
  lastWhy_ = why;
  // `tries_` counts launches since the last reset. With the default of 5, the first child's end
  // and four failed restarts each plan another try; the fifth failure gives up.
  if (tries_ >= options_.tries) {
    state_ = State::Stopped;
    failure_ = "The offline recognizer stopped and could not be started again (" +
               program_.filename().string() + ": " + lastWhy_ +
               "). Set a speech service key to use the cloud service.";
    spdlog::error("{}", failure_);
    return;
  }
  state_ = State::Restarting;
  auto pause = options_.firstPause;
  // With the defaults the pause is 500 ms at `tries_` 0, then 1000, 2000, 4000 and 8000. Doubling
  // ends once the limit is reached; the min below trims an overshoot, such as 3 s, 6 s, 12 s down
  // to 8 s.
  for (int i = 0; i < tries_ && pause < options_.longestPause; ++i) pause *= 2;
  pause = std::min(pause, options_.longestPause);
  nextTry_ = Clock::now() + pause;
  spdlog::warn("the offline recognizer went away ({}); starting it again in {} ms", why,
               pause.count());
}

void OfflineRecognizer::Poll() {
  Reap();
  if (state_ == State::Running) {
    int status = 0;
    if (running_.pid <= 0) return;
    const pid_t r = ::waitpid(running_.pid, &status, WNOHANG);
    if (r != running_.pid && !(r < 0 && errno == ECHILD)) return;
    // The child is reaped already, so its pid is cleared first: Stop then only closes the pipes
    // and cannot kill an unrelated process that was given the same number.
    running_.pid = -1;
    Stop(running_);
    // A long enough run earns a full set of tries. A child that dies soon after each start keeps
    // the count, so it reaches the limit instead of restarting without end.
    if (Clock::now() - startedAt_ >= options_.healthyRun) tries_ = 0;
    ChildEnded(r < 0 ? std::string("it went away") : "it stopped with " + ExitText(status));
    return;
  }
  if (state_ == State::Restarting) StepStarting();
}

// One step of a restart that does not wait: launches a child when the pause is over, collects what
// it has printed so far, then takes it over, gives it up or leaves it for the next call.
void OfflineRecognizer::StepStarting() {
  const auto now = Clock::now();
  if (starting_.pid <= 0) {
    if (now < nextTry_) return;
    // Counted before Spawn, so a launch that throws uses up a try as well.
    ++tries_;
    try {
      starting_ = Spawn();
    } catch (const OfflineRecognizerError& e) {
      ChildEnded(e.what());
      return;
    }
    starting_.deadline = now + options_.startTimeout;
  }

  bool ended = false;
  char buffer[256];
  // Drains the pipe. Our end is non-blocking, so read fails with EAGAIN when nothing is waiting
  // and the loop ends; 0 means the child's end is closed.
  for (;;) {
    const ssize_t n = ::read(starting_.stdoutPipe, buffer, sizeof buffer);
    if (n > 0) {
      starting_.output.append(buffer, static_cast<size_t>(n));
      if (starting_.output.size() > kLongestLine) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    ended = n == 0;
    break;
  }

  std::string why;
  // A complete line is looked at before the end of output and the deadline, so a child that
  // announced itself is accepted even when this step comes late.
  if (const size_t end = starting_.output.find('\n'); end != std::string::npos) {
    const std::string line = starting_.output.substr(0, end);
    if (line.starts_with(kListening)) {
      Close(starting_.stdoutPipe);
      running_ = std::move(starting_);
      // Moving copies the pid and descriptors, so the slot must be reset; otherwise the
      // destructor's Stop(starting_) would kill the child now in `running_`.
      starting_ = Child{};
      baseUrl_ = line.substr(std::strlen(kListening));
      key_ = running_.key;
      ++generation_;
      startedAt_ = now;
      state_ = State::Running;
      spdlog::info("the offline recognizer listens again");
      return;
    }
    why = "it printed something other than its address";
  } else if (starting_.output.size() > kLongestLine) {
    why = "it printed something other than its address";
  } else if (ended) {
    int status = 0;
    why = "it closed its output before listening";
    // Closed output does not prove that the child has ended. If it has, the exit status makes a
    // better reason, and clearing the pid keeps Stop from signalling it; if not, Stop kills it.
    if (::waitpid(starting_.pid, &status, WNOHANG) == starting_.pid) {
      why = "it stopped with " + ExitText(status);
      starting_.pid = -1;
    }
  } else if (now >= starting_.deadline) {
    why = "it did not answer in time";
  } else {
    return;
  }
  // Every failed start ends up here: Stop frees the slot before ChildEnded plans the next try.
  Stop(starting_);
  ChildEnded(why);
}

// Has an effect only after the tries were used up. It starts the count anew and makes the next try
// due at once, so the next Poll launches a child.
void OfflineRecognizer::Restart() {
  if (state_ != State::Stopped) return;
  tries_ = 0;
  failure_.clear();
  state_ = State::Restarting;
  nextTry_ = Clock::now();
}

std::unique_ptr<OfflineRecognizer> UseOfflineRecognizerWithoutKey(
    SpeechSettings& settings, const OfflineRecognizer::Options& options) {
  // A nullptr can mean two things: a key was already there and the settings are untouched, or the
  // start failed and `unavailable` says why.
  if (!settings.apiKey.empty()) return nullptr;
  try {
    auto recognizer = OfflineRecognizer::Start(options);
    settings.baseUrl = recognizer->baseUrl();
    settings.apiKey = recognizer->key();
    settings.isUseApiKeyFromSettings = true;
    settings.offline = true;
    settings.unavailable.clear();
    return recognizer;
  } catch (const OfflineRecognizerError& e) {
    settings.unavailable = e.what();
    return nullptr;
  }
}

}  // namespace vn
