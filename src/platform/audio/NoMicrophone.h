/*
 * Answers each microphone call with a fixed value and keeps no state, so calls may come in any
 * order.
 */
#pragma once

#include "platform/audio/Microphone.h"

namespace vn::platform {

// A device without any microphone: lists none and never starts.
class NoMicrophone : public Microphone {
 public:
  std::vector<std::string> devices() const override { return {}; }
  std::shared_ptr<AudioClip> Start(const std::string&, bool, int, int) override { return nullptr; }
  int GetPosition(const std::string&) const override { return 0; }
  bool IsRecording(const std::string&) const override { return false; }
  void End(const std::string&) override {}
  // Granted at once, so code that waits for permission before Start is not held up.
  bool HasUserAuthorizedPermission() const override { return true; }
  void RequestUserPermission() override {}
  void Poll(float) override {}
};

}  // namespace vn::platform
