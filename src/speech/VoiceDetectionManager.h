#pragma once

#include "speech/IService.h"

namespace vn {

// The client's own voice detector. The app never switches the recorder's detector mode on,
// so it has nothing to do.
class VoiceDetectionManager : public IService {
 public:
  void Init() override {}
  void Update() override {}
  float NextDue() const override { return platform::kNeverDue; }
  void Dispose() override {}
};

}  // namespace vn
