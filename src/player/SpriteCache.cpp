/*
 * Serves sprites from memory, reading each from disk on first use and deriving tinted copies on
 * demand. A request finds the untinted image first, and a tint other than opaque white then looks
 * in a second map keyed by name and colour. References stay valid as the maps grow, but one to a
 * tinted image ends when a later request empties that map.
 */
#include "player/SpriteCache.h"

#include <cmath>

#include <spdlog/spdlog.h>
#include <QColor>
#include <QString>

#include "player/AssetPath.h"

namespace vn::player {

namespace {

// Colours that animate could otherwise grow the cache without end.
constexpr size_t kMaxTinted = 512;

// Clamps before scaling, then rounds: 0.5 gives 127.5 and so 128, and 1.7 gives 255.
int Channel(float value) {
  return static_cast<int>(std::lround(qBound(0.0f, value, 1.0f) * 255.0f));
}

}  // namespace

SpriteCache::SpriteCache(std::filesystem::path dir) : dir_(std::move(dir)) {}

const QImage& SpriteCache::Original(const std::string& name) {
  auto it = originals_.find(name);
  if (it != originals_.end()) return it->second;
  QImage image;
  if (auto path = AssetPath(dir_, name, ".png")) {
    image.load(QString::fromStdString(path->string()));
    if (image.isNull()) spdlog::warn("sprite \"{}\" cannot be read from {}", name, path->string());
  } else {
    spdlog::warn("sprite name \"{}\" is not a plain file name", name);
  }
  // Gives 32-bit pixels without premultiplied alpha, which the tint loop's QRgb access and
  // separate channel products rely on.
  if (!image.isNull()) image = image.convertToFormat(QImage::Format_ARGB32);
  // A null image is stored too, so a failed name is neither retried nor logged again.
  return originals_.emplace(name, std::move(image)).first->second;
}

const QImage& SpriteCache::Get(const std::string& name, const platform::Color& tint) {
  const QImage& original = Original(name);
  if (original.isNull()) return original;
  const QColor c(Channel(tint.r), Channel(tint.g), Channel(tint.b), Channel(tint.a));
  if (c == QColor(255, 255, 255, 255)) return original;
  std::string key = name;
  key += '#';
  key += c.name(QColor::HexArgb).toStdString();
  if (auto it = tinted_.find(key); it != tinted_.end()) return it->second;
  if (tinted_.size() >= kMaxTinted) tinted_.clear();

  QImage tinted = original.copy();
  for (int y = 0; y < tinted.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(tinted.scanLine(y));
    for (int x = 0; x < tinted.width(); ++x) {
      const QRgb p = row[x];
      // Integer division rounds down: 200 tinted by 128 gives 25600 / 255 = 100.
      row[x] = qRgba(qRed(p) * c.red() / 255, qGreen(p) * c.green() / 255,
                     qBlue(p) * c.blue() / 255, qAlpha(p) * c.alpha() / 255);
    }
  }
  return tinted_.emplace(std::move(key), std::move(tinted)).first->second;
}

}  // namespace vn::player
