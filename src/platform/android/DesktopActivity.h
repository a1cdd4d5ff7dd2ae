#pragma once

#include <memory>
#include <string>

#include "platform/android/Activity.h"
#include "platform/android/ShareSink.h"

namespace vn::platform {

class Engine;

// The activity of a desktop run: a plain-text send goes to the share sink (a share that cannot
// be handed on is logged, and the app carries on); moving to the back is noted in the engine
// log; finishing quits the engine, so the window closes and a script run stops.
class DesktopActivity : public Activity {
 public:
  explicit DesktopActivity(Engine& engine, std::shared_ptr<ShareSink> sink = nullptr)
      : engine_(engine), sink_(std::move(sink)) {}
  Result startActivity(const Intent& intent) override;
  bool moveTaskToBack(bool nonRoot) override;
  void finish() override;

  void SetShareSink(std::shared_ptr<ShareSink> sink) { sink_ = std::move(sink); }
  const std::shared_ptr<ShareSink>& shareSink() const { return sink_; }

 private:
  Engine& engine_;
  std::shared_ptr<ShareSink> sink_;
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
