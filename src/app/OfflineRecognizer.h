#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "speech/SpeechSettings.h"

namespace vn {

struct OfflineRecognizerError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// voicenotes-speechd running as a child of this process, on a free loopback port, with a key
// made for this run. The child ends with this object, and also when this process dies: the
// kernel kills it when its parent thread exits, and it stops itself when the pipe on its
// standard input closes.
class OfflineRecognizer {
 public:
  struct Options {
    std::filesystem::path program;       // empty: FindSpeechdProgram()
    std::vector<std::string> arguments;  // added to the child's command line
    std::chrono::milliseconds startTimeout{10'000};
  };

  // Starts the child and waits until it listens (its decoders load after that). Throws
  // OfflineRecognizerError with a message for the user when it cannot start.
  static std::unique_ptr<OfflineRecognizer> Start(const Options& options);
  ~OfflineRecognizer();
  OfflineRecognizer(const OfflineRecognizer&) = delete;
  OfflineRecognizer& operator=(const OfflineRecognizer&) = delete;

  const std::string& baseUrl() const { return baseUrl_; }  // "http://127.0.0.1:PORT"
  const std::string& key() const { return key_; }
  pid_t pid() const { return pid_; }

 private:
  OfflineRecognizer() = default;

  pid_t pid_ = -1;
  int stdinPipe_ = -1;  // our end of the child's standard input
  std::string baseUrl_;
  std::string key_;
};

// When `settings` has no service key: starts the offline recognizer and points the settings at
// it (its address, its key), or, when it cannot start, records why in settings.unavailable.
// Returns the running recognizer, or nullptr.
std::unique_ptr<OfflineRecognizer> UseOfflineRecognizerWithoutKey(
    SpeechSettings& settings, const OfflineRecognizer::Options& options = {});

// $VOICENOTES_SPEECHD, else voicenotes-speechd beside this program (or in ../libexec); empty
// when none exists.
std::filesystem::path FindSpeechdProgram();

}  // namespace vn
