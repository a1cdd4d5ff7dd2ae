#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace vn::platform {

// Where sounds go: the window plays them, a headless run only counts them.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void Play(const std::string& clip) = 0;
};

// A sound attached to an object; Play starts the clip from its beginning.
class AudioSource final : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::AudioSource;
  AudioSource() : Component(kKind) {}
  const char* TypeName() const override { return "AudioSource"; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<AudioSource>(*this); }
  bool AssignFrom(const Component& other) override { return AssignAs(*this, other); }
  void DumpState(nlohmann::json& out) const override;

  void Play();

  std::string clip;  // file name below assets/sounds, without extension
  int playCount = 0;
};

}  // namespace vn::platform
