/*
 * Registers a microphone as the engine's service and as a poller that is due only while the
 * microphone has users.
 */
#include "platform/audio/Microphone.h"

#include "platform/audio/SharedMicrophone.h"
#include "platform/engine/Engine.h"

namespace vn::platform {

int InstallMicrophone(Engine& engine, std::shared_ptr<Microphone> device) {
  // A device that is already shared is used as it is, not wrapped a second time.
  std::shared_ptr<Microphone> microphone = std::dynamic_pointer_cast<SharedMicrophone>(device);
  if (!microphone) microphone = std::make_shared<SharedMicrophone>(std::move(device));
  engine.services().Set<Microphone>(microphone);
  // This plain pointer relies on the shared pointer captured by the polling step below.
  auto* shared = static_cast<SharedMicrophone*>(microphone.get());
  // A closed device delivers nothing to poll for.
  return engine.AddPoller([&engine, microphone] { microphone->Poll(engine.time().time); },
                          [shared] { return shared->users() > 0 ? kDueNow : kNeverDue; });
}

}  // namespace vn::platform
