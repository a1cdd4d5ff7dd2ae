/*
 * Counts the users of one running capture and passes the device calls through. Start first clears
 * a capture that stopped by itself, then either joins the running one or opens the device; End
 * counts down and closes it with the last user. Both compare resolved names, so the empty name and
 * the first listed device's own name mean the same capture.
 */
#include "platform/audio/SharedMicrophone.h"

#include <spdlog/spdlog.h>

#include "platform/audio/AudioClip.h"

namespace vn::platform {

SharedMicrophone::SharedMicrophone(std::shared_ptr<Microphone> device)
    : device_(std::move(device)) {}

std::string SharedMicrophone::Resolve(const std::string& device) const {
  if (!device.empty()) return device;
  const auto names = device_->devices();
  return names.empty() ? std::string() : names.front();
}

std::shared_ptr<AudioClip> SharedMicrophone::Start(const std::string& device, bool loop,
                                                   int lengthSec, int frequency) {
  // A capture that ended on its own (a full clip that does not loop, a device error) is over
  // for all its users.
  if (users_ > 0 && !device_->IsRecording(open_)) {
    users_ = 0;
    clip_.reset();
  }
  const std::string name = Resolve(device);
  if (users_ > 0) {
    // clip_ is set whenever users_ is above zero, so its frequency can be read here.
    if (name == open_ && loop == loop_ && lengthSec == lengthSec_ &&
        frequency == clip_->frequency()) {
      ++users_;
      return clip_;
    }
    spdlog::warn("microphone \"{}\" is already capturing in another format", open_);
    return nullptr;
  }
  clip_ = device_->Start(device, loop, lengthSec, frequency);
  // users_ is still 0 here, so after a failed start the next Start simply tries again.
  if (!clip_) return nullptr;
  open_ = name;
  loop_ = loop;
  lengthSec_ = lengthSec;
  users_ = 1;
  return clip_;
}

int SharedMicrophone::GetPosition(const std::string& device) const {
  return device_->GetPosition(device.empty() ? open_ : device);
}

bool SharedMicrophone::IsRecording(const std::string& device) const {
  return device_->IsRecording(device.empty() ? open_ : device);
}

void SharedMicrophone::End(const std::string& device) {
  if (users_ == 0 || Resolve(device) != open_) return;
  if (--users_ > 0) return;
  clip_.reset();
  device_->End(open_);
}

}  // namespace vn::platform
