#include "platform/audio/Microphone.h"

#include "platform/engine/Engine.h"

namespace vn::platform {

int InstallMicrophone(Engine& engine, std::shared_ptr<Microphone> microphone) {
  engine.services().Set<Microphone>(microphone);
  return engine.AddPoller([&engine, microphone] { microphone->Poll(engine.time().time); });
}

}  // namespace vn::platform
