#include "platform/audio/Microphone.h"

#include "platform/audio/SharedMicrophone.h"
#include "platform/engine/Engine.h"

namespace vn::platform {

int InstallMicrophone(Engine& engine, std::shared_ptr<Microphone> device) {
  std::shared_ptr<Microphone> microphone = std::dynamic_pointer_cast<SharedMicrophone>(device);
  if (!microphone) microphone = std::make_shared<SharedMicrophone>(std::move(device));
  engine.services().Set<Microphone>(microphone);
  return engine.AddPoller([&engine, microphone] { microphone->Poll(engine.time().time); });
}

}  // namespace vn::platform
