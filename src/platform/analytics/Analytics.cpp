#include "platform/analytics/AdAnalytics.h"
#include "platform/analytics/EventAnalytics.h"

namespace vn::platform {

namespace {

template <class T>
std::shared_ptr<T>& Installed() {
  static std::shared_ptr<T> instance;
  return instance;
}

}  // namespace

EventAnalytics* EventAnalytics::Instance() {
  return Installed<EventAnalytics>().get();
}

void EventAnalytics::Install(std::shared_ptr<EventAnalytics> instance) {
  Installed<EventAnalytics>() = std::move(instance);
}

AdAnalytics* AdAnalytics::Instance() {
  return Installed<AdAnalytics>().get();
}

void AdAnalytics::Install(std::shared_ptr<AdAnalytics> instance) {
  Installed<AdAnalytics>() = std::move(instance);
}

std::string_view ToString(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Complete:
      return "complete";
  }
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
