/*
 * Stores and looks up the two analytics interfaces among the engine's services, each under its own
 * interface type, so an object that serves both is installed through both functions. The rest
 * turns the report enums into lowercase words.
 */
#include "platform/analytics/AdAnalytics.h"
#include "platform/analytics/EventAnalytics.h"
#include "platform/engine/Engine.h"

namespace vn::platform {

std::shared_ptr<EventAnalytics> EventAnalytics::Instance(const Engine& engine) {
  return engine.services().Get<EventAnalytics>();
}

void EventAnalytics::Install(Engine& engine, std::shared_ptr<EventAnalytics> instance) {
  engine.services().Set(std::move(instance));
}

std::shared_ptr<AdAnalytics> AdAnalytics::Instance(const Engine& engine) {
  return engine.services().Get<AdAnalytics>();
}

void AdAnalytics::Install(Engine& engine, std::shared_ptr<AdAnalytics> instance) {
  engine.services().Set(std::move(instance));
}

std::string_view ToString(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Complete:
      return "complete";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast; without it the
  // function would end without returning a value.
  return "unknown";
}

std::string_view ToString(AdAction action) {
  switch (action) {
    case AdAction::Request:
      return "request";
    case AdAction::Loaded:
      return "loaded";
    case AdAction::Show:
      return "show";
    case AdAction::Clicked:
      return "clicked";
  }
  return "unknown";
}

std::string_view ToString(AdType type) {
  switch (type) {
    case AdType::Interstitial:
      return "interstitial";
  }
  return "unknown";
}

}  // namespace vn::platform
