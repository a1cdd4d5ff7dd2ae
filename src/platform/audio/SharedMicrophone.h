#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Microphone.h"

namespace vn::platform {

// One capture of a microphone shared by everyone who starts it. The first Start opens the
// device; a later Start of the same device with the same clip shape gets the same clip and
// reads the same write position, instead of reopening the device under the first user (which
// would leave that one reading a clip nobody writes any more). Each Start is balanced by one
// End; the device closes with the last. A Start of another device or clip shape while the
// capture runs is refused (nullptr): the device is open once, in one format.
class SharedMicrophone : public Microphone {
 public:
  explicit SharedMicrophone(std::shared_ptr<Microphone> device);

  std::vector<std::string> devices() const override { return device_->devices(); }
  std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec,
                                   int frequency) override;
  int GetPosition(const std::string& device) const override;
  bool IsRecording(const std::string& device) const override;
  void End(const std::string& device) override;
  bool HasUserAuthorizedPermission() const override {
    return device_->HasUserAuthorizedPermission();
  }
  void RequestUserPermission() override { device_->RequestUserPermission(); }
  void Poll(float engineTime) override { device_->Poll(engineTime); }

  // How many users the running capture has (0 when the device is closed).
  int users() const { return users_; }
  const std::shared_ptr<Microphone>& device() const { return device_; }

 private:
  // The device a name means: the first listed for the empty name.
  std::string Resolve(const std::string& device) const;

  std::shared_ptr<Microphone> device_;
  std::shared_ptr<AudioClip> clip_;
  std::string open_;  // the device's own name as it was started
  bool loop_ = true;
  int lengthSec_ = 0;
  int users_ = 0;
};

}  // namespace vn::platform
