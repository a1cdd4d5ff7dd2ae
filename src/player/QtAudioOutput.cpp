/*
 * Plays clips by name, creating one effect per name on first use and reusing it afterwards.
 */
#include "player/QtAudioOutput.h"

#include <system_error>

#include <spdlog/spdlog.h>
#include <QSoundEffect>
#include <QUrl>

#include "player/AssetPath.h"

namespace vn::player {

QtAudioOutput::QtAudioOutput(std::filesystem::path dir) : dir_(std::move(dir)) {}

// Defined here, where QSoundEffect is a complete type, as the unique_ptr members need for
// deletion.
QtAudioOutput::~QtAudioOutput() = default;

bool QtAudioOutput::loading() const {
  for (const auto& [clip, effect] : effects_)
    if (effect && effect->status() == QSoundEffect::Loading) return true;
  return false;
}

void QtAudioOutput::Play(const std::string& clip) {
  auto it = effects_.find(clip);
  if (it == effects_.end()) {
    std::unique_ptr<QSoundEffect> effect;
    const auto path = AssetPath(dir_, clip, ".wav");
    std::error_code ec;
    // With the error code, a failed file check counts as not found instead of throwing.
    if (path && std::filesystem::is_regular_file(*path, ec)) {
      effect = std::make_unique<QSoundEffect>();
      effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path->string())));
    } else {
      spdlog::warn("sound \"{}\" not found in {}", clip, dir_.string());
    }
    // A missing clip is stored too, as null, so later calls skip both the file check and the
    // warning.
    it = effects_.emplace(clip, std::move(effect)).first;
  }
  if (!it->second) return;
  ++played_[clip];
  // Starting again from the beginning, as a second tap's click should.
  it->second->stop();
  it->second->play();
}

}  // namespace vn::player
