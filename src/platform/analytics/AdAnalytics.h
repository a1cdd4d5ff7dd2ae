#pragma once

#include <memory>
#include <string_view>

namespace vn::platform {

class Engine;

// The values the app reports; the names are what the provider records.
enum class ProgressionStatus { Complete };
enum class AdAction { Request, Loaded, Show, Clicked };
enum class AdType { Interstitial };

std::string_view ToString(ProgressionStatus status);
std::string_view ToString(AdAction action);
std::string_view ToString(AdType type);

// Receives progression milestones and ad events.
class AdAnalytics {
 public:
  virtual ~AdAnalytics() = default;
  virtual void Initialize() = 0;
  virtual void ProgressionEvent(ProgressionStatus status, std::string_view name) = 0;
  virtual void AdEvent(AdAction action, AdType type, std::string_view network,
                       std::string_view placement) = 0;

  // The engine's instance, as for EventAnalytics.
  static std::shared_ptr<AdAnalytics> Instance(const Engine& engine);
  static void Install(Engine& engine, std::shared_ptr<AdAnalytics> instance);
};

}  // namespace vn::platform
