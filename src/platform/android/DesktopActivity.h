#pragma once

#include <string>

#include "platform/android/Activity.h"

namespace vn::platform {

class Engine;

// The activity of a desktop run: moving to the back is noted in the engine log; finishing
// quits the engine, so the window closes and a script run stops.
class DesktopActivity : public Activity {
 public:
  explicit DesktopActivity(Engine& engine) : engine_(engine) {}
  bool moveTaskToBack(bool nonRoot) override;
  void finish() override;

 private:
  Engine& engine_;
};

// Where no desktop opener is at hand (headless runs): the address goes to the engine log.
class LoggingUrlOpener : public UrlOpener {
 public:
  explicit LoggingUrlOpener(Engine& engine) : engine_(engine) {}
  void Open(const std::string& url) override;

 private:
  Engine& engine_;
};

// Installs the desktop activity and, unless one is installed, the logging opener.
void InstallDesktopActivity(Engine& engine);

}  // namespace vn::platform
