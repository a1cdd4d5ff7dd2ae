#pragma once

#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"

namespace vn::platform {

// The one live behaviour of a kind that code elsewhere reaches by type (the speech client, the
// interstitial manager). It is kept among the engine's services, so each engine has its own and
// never sees another's, and it is held by handle, so one whose object is gone reads as none.
template <class T>
class LiveBehaviour {
 public:
  // Null while there is none.
  static T* Of(const Engine& engine) {
    const auto slot = engine.services().Get<LiveBehaviour>();
    return slot ? slot->live_.get() : nullptr;
  }
  static void Set(Engine& engine, T* behaviour) {
    auto slot = engine.services().Get<LiveBehaviour>();
    if (!slot) {
      slot = std::make_shared<LiveBehaviour>();
      engine.services().Set(slot);
    }
    slot->live_ = behaviour;
  }
  // Ends the term of `behaviour`; a later one that has taken over stays.
  static void Release(Engine& engine, const T* behaviour) {
    if (const auto slot = engine.services().Get<LiveBehaviour>(); slot && slot->live_ == behaviour)
      slot->live_ = nullptr;
  }

 private:
  Handle<T> live_;
};

}  // namespace vn::platform
