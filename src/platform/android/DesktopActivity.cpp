/*
 * Stands in for a device's activity on the desktop by turning its calls into share sink calls,
 * engine log lines and a quit. MoveToBackAndFinish finds the activity through the engine's
 * services, so one has to be installed before it can do more than log.
 */
#include "platform/android/DesktopActivity.h"

#include <memory>

#include "platform/android/Intent.h"
#include "platform/engine/Engine.h"

namespace vn::platform {

Result DesktopActivity::startActivity(const Intent& intent) {
  // Without a sink even a plain-text send counts as unhandled.
  if (intent.getAction() != Intent::ACTION_SEND || intent.getType() != "text/plain" || !sink_)
    return Result::Failure("no activity handles the intent \"" + intent.getAction() + "\" (" +
                           intent.getType() + ")");
  // The note stays as it is; only this share is lost.
  if (const Result shared = sink_->Share({intent.getStringExtra(Intent::EXTRA_SUBJECT),
                                          intent.getStringExtra(Intent::EXTRA_TEXT)});
      !shared)
    engine_.log().Warn("share failed: " + shared.error);
  // Success here means the intent found its handler, even if the share itself failed.
  return {};
}

bool DesktopActivity::moveTaskToBack(bool nonRoot) {
  engine_.log().Write(std::string("activity moved to the back") + (nonRoot ? "" : " (root only)"));
  return true;
}

void DesktopActivity::finish() {
  engine_.log().Write("activity finished");
  engine_.Quit();
}

void LoggingUrlOpener::Open(const std::string& url) {
  engine_.log().Write("open " + url);
}

void MoveToBackAndFinish(Engine& engine) {
  // Held for the two calls only, and let go also when one of them throws.
  const std::shared_ptr<Activity> activity = engine.services().Get<Activity>();
  if (!activity) {
    engine.log().Write("no activity to finish");
    return;
  }
  activity->moveTaskToBack(true);
  activity->finish();
}

void InstallDesktopActivity(Engine& engine) {
  // Created without a sink, so text sends fail until SetShareSink supplies one.
  engine.services().Set<Activity>(std::make_shared<DesktopActivity>(engine));
  if (!engine.services().Get<UrlOpener>())
    engine.services().Set<UrlOpener>(std::make_shared<LoggingUrlOpener>(engine));
}

}  // namespace vn::platform
