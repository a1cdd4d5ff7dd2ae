#pragma once

#include <cstdint>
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
// How far a scrollable label's wrapped text reaches below its rectangle, in canvas units (0
// when it fits).
float LabelOverflow(const platform::Text& text, const QRectF& rect, float scale);

// Draws a laid-out scene: the canvas column on a plain margin, each object's image (a colour
// fill, rounded by its corner radius, or its sprite tinted by the colour), then its label, in
// drawing order, inside its viewports.
class ScenePainter {
 public:
  // What the window shows around the column of a wide window.
  static constexpr QRgb kMargin = 0xffdfe3ea;

  explicit ScenePainter(SpriteCache& sprites) : sprites_(sprites) {}

  // `skipLabel` names the label objects that a native widget shows instead.
  void Paint(QPainter& painter, const CanvasLayout& layout,
             const std::function<bool(const platform::GameObject*)>& skipLabel);
  // A digest of everything Paint would draw from the drawn objects' components (texts, colours,
  // sprites, fonts, alignment), for the same placement: when it is unchanged, so is the picture.
  static std::uint64_t Signature(const CanvasLayout& layout,
                                 const std::function<bool(const platform::GameObject*)>& skipLabel);

 private:
  void PaintImage(QPainter& painter, const platform::Image& image, const QRectF& rect, float scale);
  static void PaintLabel(QPainter& painter, const platform::Text& text, const QRectF& rect,
                         float scale);

  SpriteCache& sprites_;
};

}  // namespace vn::player
