#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>

#include <QImage>

#include "platform/engine/Math.h"

namespace vn::player {

// Sprites loaded by name from one folder (`<dir>/<name>.png`), each loaded once and kept with
// the tints it was drawn in.
class SpriteCache {
 public:
  explicit SpriteCache(std::filesystem::path dir);

  // The sprite multiplied channel by channel by `tint`; a null image when the name is not a
  // plain file name or the file cannot be read (reported once per name).
  const QImage& Get(const std::string& name, const platform::Color& tint);

 private:
  const QImage& Original(const std::string& name);

  std::filesystem::path dir_;
  std::unordered_map<std::string, QImage> originals_;
  std::unordered_map<std::string, QImage> tinted_;
};

}  // namespace vn::player
