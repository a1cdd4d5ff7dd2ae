/*
 * Starts a configured program once per share and keeps its process id until it has ended. Share
 * fills the placeholders in a copy of the configured arguments, filters the environment, spawns
 * the program and returns without waiting for it. The destructor and each new Share collect the
 * programs that have finished meanwhile.
 */
#include "platform/android/ShareCommand.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace vn::platform {

ShareCommand::ShareCommand(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {
  if (arguments_.empty() || arguments_.front().empty())
    throw std::invalid_argument("the share command needs a program name");
}

ShareCommand::~ShareCommand() {
  Reap();
}

std::vector<std::string> ShareCommand::Substitute(const std::vector<std::string>& arguments,
                                                  const SharedText& shared) {
  // What is inserted goes to the result and is never scanned again. With the subject "Hi {text}",
  // the argument "-s={subject}" becomes "-s=Hi {text}", still a single argument whatever spaces it
  // holds.
  static constexpr std::string_view kSubject = "{subject}";
  static constexpr std::string_view kText = "{text}";
  std::vector<std::string> out;
  out.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    // One pass: a placeholder that a shared text itself contains stays as typed.
    std::string result;
    std::string_view rest = argument;
    while (!rest.empty()) {
      if (rest.starts_with(kSubject)) {
        result += shared.subject;
        rest.remove_prefix(kSubject.size());
      } else if (rest.starts_with(kText)) {
        result += shared.text;
        rest.remove_prefix(kText.size());
      } else {
        result += rest.front();
        rest.remove_prefix(1);
      }
    }
    out.push_back(std::move(result));
  }
  return out;
}

bool IsSecretVariable(const char* entry) {
  const std::string_view text(entry);
  // Only the part before "=" is judged: "VOICENOTES_API_KEY=x" is a secret, "VOICENOTES_MODE=KEY"
  // is not. The match is case-sensitive.
  const std::string_view name = text.substr(0, text.find('='));
  if (name.substr(0, 11) != "VOICENOTES_") return false;
  for (std::string_view word : {"KEY", "SECRET", "TOKEN", "PASSWORD"})
    if (name.find(word) != std::string_view::npos) return true;
  return false;
}

std::vector<std::string> EnvironmentWithoutSecrets(char** from) {
  std::vector<std::string> kept;
  for (char** e = from; e && *e; ++e)
    if (!IsSecretVariable(*e)) kept.emplace_back(*e);
  return kept;
}

Result ShareCommand::Share(const SharedText& shared) {
  Reap();
  std::vector<std::string> args = Substitute(arguments_, shared);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // These pointers lead into the strings of args, so args must stay unchanged and alive until the
  // spawn returns; the list must end with a null pointer. The same holds for env and envp.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env = EnvironmentWithoutSecrets(environ);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // The program is looked up in PATH when its name has no slash. The error number is the return
  // value, not errno.
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    return Result::Failure("cannot start the share command \"" + args.front() +
                           "\": " + std::strerror(error));
  running_.push_back(pid);
  return {};
}

void ShareCommand::Reap() {
  std::erase_if(running_, [](pid_t pid) {
    int status = 0;
    // Zero means still running, so the id stays. Both a collected program and an error such as an
    // unknown child drop it. WNOHANG keeps this from blocking.
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

}  // namespace vn::platform
