#include "app/OfflineRecognizer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace vn {

namespace {

constexpr const char* kKeyVariable = "VOICENOTES_SPEECHD_KEY";
constexpr const char* kListening = "listening ";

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
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    if (c == '\n') return line;
    if (line.size() > 200) return {};
    line += c;
  }
}

std::string ExitText(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + ::strsignal(WTERMSIG(status));
  return "unknown status";
}

// Stops the child: it sees its standard input close, then a kill if it lingers.
void Reap(pid_t pid, int& stdinPipe) {
  if (stdinPipe >= 0) ::close(stdinPipe);
  stdinPipe = -1;
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

std::filesystem::path FindSpeechdProgram() {
  std::error_code ec;
  if (const char* env = std::getenv("VOICENOTES_SPEECHD"); env && *env) return env;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const auto& candidate : {exe.parent_path() / "voicenotes-speechd",
                                  exe.parent_path() / "../libexec/voicenotes/voicenotes-speechd"})
      if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

std::unique_ptr<OfflineRecognizer> OfflineRecognizer::Start(const Options& options) {
  const std::filesystem::path program =
      options.program.empty() ? FindSpeechdProgram() : options.program;
  if (program.empty() || ::access(program.c_str(), X_OK) != 0)
    throw OfflineRecognizerError("Offline recognition is not installed (no voicenotes-speechd" +
                                 (program.empty() ? std::string() : " at " + program.string()) +
                                 "). Set a speech service key to use the cloud service.");

  std::unique_ptr<OfflineRecognizer> self(new OfflineRecognizer);
  self->key_ = RandomKey();

  // Everything the child needs is made before fork: after it, only exec-safe calls.
  const std::string programText = program.string();
  std::vector<std::string> args = {programText,         "--listen",    "127.0.0.1:0",
                                   "--exit-with-stdin", "--log-level", "warn"};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, kKeyVariable, std::strlen(kKeyVariable)) != 0) env.emplace_back(*e);
  env.push_back(std::string(kKeyVariable) + "=" + self->key_);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) throw OfflineRecognizerError("cannot make a pipe");
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    throw OfflineRecognizerError("cannot make a pipe");
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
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
  self->pid_ = pid;
  self->stdinPipe_ = in[1];

  const std::string line = ReadLine(out[0], options.startTimeout);
  ::close(out[0]);
  if (!line.starts_with(kListening)) {
    int status = 0;
    std::string why = "it did not answer in time";
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      why = "it stopped with " + ExitText(status);
      self->pid_ = -1;
    }
    throw OfflineRecognizerError("Offline recognition could not start (" + programText + ": " +
                                 why + "). Set a speech service key to use the cloud service.");
  }
  self->baseUrl_ = line.substr(std::strlen(kListening));
  return self;
}

OfflineRecognizer::~OfflineRecognizer() {
  Reap(pid_, stdinPipe_);
}

std::unique_ptr<OfflineRecognizer> UseOfflineRecognizerWithoutKey(
    SpeechSettings& settings, const OfflineRecognizer::Options& options) {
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
