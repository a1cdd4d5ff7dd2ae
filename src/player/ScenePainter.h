#pragma once

#include <functional>

#include <QColor>
#include <QFont>

#include "platform/engine/Image.h"
#include "platform/engine/Math.h"
#include "platform/engine/Text.h"
#include "player/CanvasLayout.h"
#include "player/SpriteCache.h"

class QPainter;

namespace vn::player {

QColor ToQColor(const platform::Color& color);
// The font a label of `fontSize` canvas units is drawn in at `scale` window pixels per unit.
QFont LabelFont(float fontSize, bool bold, float scale);
// Qt alignment flags of a label.
Qt::Alignment LabelAlignment(const platform::Text& text);

// Draws a laid-out scene: each object's image (a colour fill, rounded by its corner radius, or
// its sprite tinted by the colour), then its label, in drawing order, inside its viewports.
class ScenePainter {
 public:
  explicit ScenePainter(SpriteCache& sprites) : sprites_(sprites) {}

  // `skipLabel` names the label objects that a native widget shows instead.
  void Paint(QPainter& painter, const CanvasLayout& layout,
             const std::function<bool(const platform::GameObject*)>& skipLabel);

 private:
  void PaintImage(QPainter& painter, const platform::Image& image, const QRectF& rect, float scale);
  static void PaintLabel(QPainter& painter, const platform::Text& text, const QRectF& rect,
                         float scale);

  SpriteCache& sprites_;
};

}  // namespace vn::player
