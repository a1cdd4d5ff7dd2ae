#pragma once

#include <string>

#include "platform/Result.h"

namespace vn::platform {

class Engine;
class Intent;

// The app's current activity on the device, as the components ask for it through the engine's
// services. The desktop shim stands in for it in the window and in headless runs.
class Activity {
 public:
  virtual ~Activity() = default;
  // Hands the intent to whatever handles it; a failure when nothing does. What the handler then
  // does with it is its own to report.
  virtual Result startActivity(const Intent& intent) = 0;
  // Sends the app's task behind the others; true when it moved.
  virtual bool moveTaskToBack(bool nonRoot) = 0;
  // Ends the activity, and with it the app.
  virtual void finish() = 0;
};

// Leaves the app as the device expects: the current activity's task goes to the back
// (moveTaskToBack(true)), then the activity finishes. A failure of either call is passed on.
// Without an installed activity this only notes it in the engine log.
void MoveToBackAndFinish(Engine& engine);

// Opens an address (a web page, a mail draft) with whatever the system hands such addresses to.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual void Open(const std::string& url) = 0;
};

}  // namespace vn::platform
