#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/AudioSource.h"

class QSoundEffect;

namespace vn::player {

// Plays the scene's sounds through Qt: clip "click" is `<dir>/click.wav`, loaded on first use
// and kept. Clips that cannot be found are reported once and stay silent. Needs a running
// QGuiApplication while it exists.
class QtAudioOutput : public platform::AudioOutput {
 public:
  explicit QtAudioOutput(std::filesystem::path dir);
  ~QtAudioOutput() override;

  void Play(const std::string& clip) override;

  // How many times each clip was started, for tests and diagnostics.
  const std::map<std::string, int>& played() const { return played_; }

  // Whether a clip's file is still being read on Qt's loader thread. A process that ends
  // meanwhile leaves that read half done, which LeakSanitizer reports.
  bool loading() const;

 private:
  std::filesystem::path dir_;
  std::map<std::string, std::unique_ptr<QSoundEffect>> effects_;  // null: not playable
  std::map<std::string, int> played_;
};

}  // namespace vn::player
