#pragma once

#include "platform/engine/Due.h"

namespace vn {

// A service of the speech client, stepped by the client's per-frame step.
class IService {
 public:
  virtual ~IService() = default;
  virtual void Init() = 0;
  virtual void Update() = 0;
  virtual void Dispose() = 0;
  // When Update next has work, as a behaviour says it (see Due.h).
  virtual float NextDue() const { return platform::kDueNow; }
};

}  // namespace vn
