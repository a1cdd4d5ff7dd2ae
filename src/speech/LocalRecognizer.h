#pragma once

#include <string>

namespace vn {

// The offline recognizer the app runs as a child process, as the speech client sees it: where it
// listens now and whether it is there. The app installs it as an engine service and steps it
// once per frame; the client reads it, so a recognizer that died and came back on another port
// is used again without a restart of the app.
class LocalRecognizer {
 public:
  enum class State {
    Running,     // listening at baseUrl() with key()
    Restarting,  // went away; a new child is on its way (backoff between tries)
    Stopped,     // the tries gave up: failure() says why
  };

  virtual ~LocalRecognizer() = default;

  virtual State state() const = 0;
  // Counts the starts: a request sent to one start is lost once another has begun.
  virtual int generation() const = 0;
  virtual const std::string& baseUrl() const = 0;
  virtual const std::string& key() const = 0;
  // A sentence for the user, set when Stopped.
  virtual const std::string& failure() const = 0;
  // Looks at the child at once, without waiting for the next step (a transfer to it just broke).
  virtual void Check() = 0;
  // From Stopped: tries again, the backoff from its beginning. Never blocks.
  virtual void Restart() = 0;
};

}  // namespace vn
