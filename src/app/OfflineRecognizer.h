#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "speech/LocalRecognizer.h"
#include "speech/SpeechSettings.h"

namespace vn {

struct OfflineRecognizerError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// voicenotes-speechd running as a child of this process, on a free loopback port, with a key
// made for each start. The child ends with this object, and also when this process dies: the
// kernel kills it when its parent thread exits, and it stops itself when the pipe on its
// standard input closes. A child that goes away is started again by Poll, with a growing pause
// between tries; each new child has a new port and key (see LocalRecognizer).
class OfflineRecognizer : public LocalRecognizer {
 public:
  struct Options {
    std::filesystem::path program;       // empty: FindSpeechdProgram()
    std::vector<std::string> arguments;  // added to the child's command line
    // The user's words (see RecognizerWords.h), passed with --words to each child started
    // while the file exists: a restart picks up words written since the last start.
    std::filesystem::path wordsFile;
    std::chrono::milliseconds startTimeout{10'000};
    // The pause before the first restart, doubled after each try up to longestPause.
    std::chrono::milliseconds firstPause{500};
    std::chrono::milliseconds longestPause{8'000};
    // Restarts in a row before giving up; a child that ran for `healthyRun` resets the count.
    int tries = 5;
    std::chrono::milliseconds healthyRun{30'000};
  };

  // Starts the child and waits until it listens (its decoders load after that). Throws
  // OfflineRecognizerError with a message for the user when it cannot start.
  static std::unique_ptr<OfflineRecognizer> Start(const Options& options);
  ~OfflineRecognizer() override;
  OfflineRecognizer(const OfflineRecognizer&) = delete;
  OfflineRecognizer& operator=(const OfflineRecognizer&) = delete;

  // One step, once per frame, never blocking: notices a child that ended, starts the next one
  // when its pause is over, and reads whether a starting one listens yet.
  void Poll();

  State state() const override { return state_; }
  int generation() const override { return generation_; }
  const std::string& baseUrl() const override { return baseUrl_; }  // "http://127.0.0.1:PORT"
  const std::string& key() const override { return key_; }
  const std::string& failure() const override { return failure_; }
  void Check() override { Poll(); }
  void Restart() override;
  pid_t pid() const { return running_.pid; }

 private:
  using Clock = std::chrono::steady_clock;

  // A child process and our ends of its pipes.
  struct Child {
    pid_t pid = -1;
    int stdinPipe = -1;   // its standard input; closing it stops the child
    int stdoutPipe = -1;  // its standard output, until it printed where it listens
    std::string key;
    std::string output;  // what it printed so far
    Clock::time_point deadline;
  };

  explicit OfflineRecognizer(Options options);
  Child Spawn() const;
  void Stop(Child& child);
  void Reap();
  void ChildEnded(const std::string& why);
  void StepStarting();

  Options options_;
  std::filesystem::path program_;
  State state_ = State::Running;
  int generation_ = 0;
  Child running_;             // the child that listens (Running)
  Child starting_;            // a child started, not listening yet (Restarting)
  std::vector<pid_t> ended_;  // stopped children not reaped yet
  Clock::time_point startedAt_;
  Clock::time_point nextTry_;
  int tries_ = 0;
  std::string lastWhy_;
  std::string baseUrl_;
  std::string key_;
  std::string failure_;
};

// When `settings` has no service key: starts the offline recognizer and points the settings at
// it (the first child's address and key; the speech client follows later starts through the
// recognizer itself), or, when it cannot start, records why in settings.unavailable.
// Returns the running recognizer, or nullptr.
std::unique_ptr<OfflineRecognizer> UseOfflineRecognizerWithoutKey(
    SpeechSettings& settings, const OfflineRecognizer::Options& options = {});

// $VOICENOTES_SPEECHD, else voicenotes-speechd beside this program (or in ../libexec); empty
// when none exists.
std::filesystem::path FindSpeechdProgram();

}  // namespace vn
