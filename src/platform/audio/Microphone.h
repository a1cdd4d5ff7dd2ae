#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace vn::platform {

class Engine;

// Capture into a looping clip: Start hands out the clip, the device writes into it and
// GetPosition tells the sample frame it writes next. A microphone is stepped once per frame by
// Poll with the engine's time; InstallMicrophone registers that step as an engine poller, so
// samples captured during a frame show up in the clip from the next frame on.
class Microphone {
 public:
  virtual ~Microphone() = default;

  virtual std::vector<std::string> devices() const = 0;
  // A clip of lengthSec seconds at `frequency` Hz that the device fills (wrapping around when
  // `loop`, else stopping at its end); nullptr when the device is unknown or cannot start.
  // An empty device name means the first device.
  virtual std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec,
                                           int frequency) = 0;
  virtual int GetPosition(const std::string& device) const = 0;
  virtual bool IsRecording(const std::string& device) const = 0;
  virtual void End(const std::string& device) = 0;

  virtual bool HasUserAuthorizedPermission() const = 0;
  virtual void RequestUserPermission() = 0;

  // Moves what was captured up to `engineTime` (seconds) into the clip.
  virtual void Poll(float engineTime) = 0;
};

// Makes `device` the engine's microphone service, behind a SharedMicrophone so that everyone who
// captures it shares one capture, and polls it every frame; returns the poller's id.
int InstallMicrophone(Engine& engine, std::shared_ptr<Microphone> device);

}  // namespace vn::platform
