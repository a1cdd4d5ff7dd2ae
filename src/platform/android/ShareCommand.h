#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/android/ShareSink.h"

namespace vn::platform {

// Whether an environment entry ("NAME=value") holds one of our secrets: a VOICENOTES_ variable
// whose name says key, secret, token or password. Programs we start never get them.
bool IsSecretVariable(const char* entry);

// The environment `from` (null-terminated, as `environ`) without our secrets, for a program we
// start that has no use for them.
std::vector<std::string> EnvironmentWithoutSecrets(char** from);

// Shares by running a program the user configured: the arguments are given as a list, "{subject}"
// and "{text}" inside them are replaced by the shared texts, and the program starts directly,
// with no shell, so nothing in a note is ever read as a command. Standard input is /dev/null, and
// the environment holds none of our secrets.
// The program runs on its own; finished ones are reaped at the next share and at destruction.
class ShareCommand : public ShareSink {
 public:
  // Throws std::invalid_argument for an empty list or an empty program name.
  explicit ShareCommand(std::vector<std::string> arguments);
  ~ShareCommand() override;
  ShareCommand(const ShareCommand&) = delete;
  ShareCommand& operator=(const ShareCommand&) = delete;

  // A failure when the program cannot be started.
  Result Share(const SharedText& shared) override;

  // The argument list for one share.
  static std::vector<std::string> Substitute(const std::vector<std::string>& arguments,
                                             const SharedText& shared);

 private:
  void Reap();
  std::vector<std::string> arguments_;
  std::vector<pid_t> running_;
};

}  // namespace vn::platform
