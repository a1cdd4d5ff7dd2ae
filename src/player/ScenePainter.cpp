#include "player/ScenePainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include "platform/engine/Button.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"

namespace vn::player {

QColor ToQColor(const platform::Color& color) {
  return QColor::fromRgbF(std::clamp(color.r, 0.0f, 1.0f), std::clamp(color.g, 0.0f, 1.0f),
                          std::clamp(color.b, 0.0f, 1.0f), std::clamp(color.a, 0.0f, 1.0f));
}

QFont LabelFont(float fontSize, bool bold, float scale) {
  QFont font;
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize * scale))));
  font.setBold(bold);
  return font;
}

Qt::Alignment LabelAlignment(const platform::Text& text) {
  Qt::Alignment align;
  switch (text.horizontal) {
    case platform::HorizontalAlign::Left:
      align |= Qt::AlignLeft;
      break;
    case platform::HorizontalAlign::Center:
      align |= Qt::AlignHCenter;
      break;
    case platform::HorizontalAlign::Right:
      align |= Qt::AlignRight;
      break;
  }
  switch (text.vertical) {
    case platform::VerticalAlign::Top:
      align |= Qt::AlignTop;
      break;
    case platform::VerticalAlign::Middle:
      align |= Qt::AlignVCenter;
      break;
    case platform::VerticalAlign::Bottom:
      align |= Qt::AlignBottom;
      break;
  }
  return align;
}

namespace {

// A button that does not take presses is drawn faded, with everything on it.
bool OnDisabledButton(const platform::GameObject* object) {
  for (; object; object = object->parent())
    if (auto* button = object->GetComponent<platform::Button>(); button && !button->interactable)
      return true;
  return false;
}

// FNV-1a over the bytes of what is drawn.
class Digest {
 public:
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) value_ = (value_ ^ bytes[i]) * 0x100000001b3ull;
  }
  template <class T>
  void Add(const T& value) {
    Add(&value, sizeof value);
  }
  void Add(const std::string& text) {
    Add(text.size());
    Add(text.data(), text.size());
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::uint64_t ScenePainter::Signature(
    const CanvasLayout& layout, const std::function<bool(const platform::GameObject*)>& skipLabel) {
  Digest d;
  for (const PlacedObject& p : layout.placed()) {
    d.Add(reinterpret_cast<std::uintptr_t>(p.object));  // which object, by address
    if (auto* button = p.object->GetComponent<platform::Button>()) d.Add(button->interactable);
    if (auto* image = p.object->GetComponent<platform::Image>()) {
      d.Add(image->color);
      d.Add(image->sprite);
      d.Add(image->cornerRadius);
    }
    if (auto* text = p.object->GetComponent<platform::Text>()) {
      d.Add(skipLabel(p.object));
      d.Add(text->text);
      d.Add(text->fontSize);
      d.Add(text->color);
      d.Add(text->horizontal);
      d.Add(text->vertical);
      d.Add(text->bold);
      d.Add(text->wrap);
      d.Add(text->direction);
      d.Add(text->scrollOffset);
    }
  }
  return d.value();
}

void ScenePainter::Paint(QPainter& painter, const CanvasLayout& layout,
                         const std::function<bool(const platform::GameObject*)>& skipLabel) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QRectF& column = layout.column();
  painter.fillRect(painter.viewport(), QColor::fromRgba(kMargin));
  painter.fillRect(column, Qt::white);
  const std::optional<QRectF>* clip = nullptr;  // the clip the painter has, once one is set
  for (const PlacedObject& p : layout.placed()) {
    if (p.rect.isEmpty()) continue;
    if (p.clip && !p.clip->intersects(p.rect)) continue;
    if (!clip || *clip != p.clip) {
      // Nothing is drawn beside the column, whatever its offsets say.
      painter.setClipRect(p.clip ? p.clip->intersected(column) : column);
      clip = &p.clip;
    }
    painter.setOpacity(OnDisabledButton(p.object) ? 0.45 : 1.0);
    if (auto* image = p.object->GetComponent<platform::Image>())
      PaintImage(painter, *image, p.rect, layout.scale());
    if (auto* text = p.object->GetComponent<platform::Text>(); text && !skipLabel(p.object))
      PaintLabel(painter, *text, p.rect, layout.scale());
  }
  painter.setOpacity(1.0);
}

void ScenePainter::PaintImage(QPainter& painter, const platform::Image& image, const QRectF& rect,
                              float scale) {
  if (!image.sprite.empty()) {
    const QImage& sprite = sprites_.Get(image.sprite, image.color);
    if (sprite.isNull()) return;
    // Icons keep their shape whatever the window's proportions: fitted and centred.
    QSizeF size = QSizeF(sprite.size()).scaled(rect.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(rect.center());
    painter.drawImage(target, sprite);
    return;
  }
  if (image.color.a <= 0.0f) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(ToQColor(image.color));
  const qreal radius =
      std::min<qreal>(image.cornerRadius * scale, std::min(rect.width(), rect.height()) / 2.0);
  if (radius > 0.0)
    painter.drawRoundedRect(rect, radius, radius);
  else
    painter.drawRect(rect);
}

namespace {

Qt::LayoutDirection DirectionOf(const platform::Text& text, const QString& s) {
  switch (text.direction) {
    case platform::TextDirection::LeftToRight:
      return Qt::LeftToRight;
    case platform::TextDirection::RightToLeft:
      return Qt::RightToLeft;
    case platform::TextDirection::Auto:
      break;
  }
  return s.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// A scrollable label's text laid out line by line, each line break starting a paragraph of its own
// (so each keeps its own runs in order), wrapped to `width`; `draw` gets each paragraph's layout
// and where its top is. Returns the height of it all, in window pixels.
qreal LayOutParagraphs(const platform::Text& text, const QFont& font, qreal width,
                       const std::function<void(QTextLayout&, qreal)>& draw) {
  const QString s = QString::fromStdString(text.text);
  QTextOption option;
  option.setTextDirection(DirectionOf(text, s));
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setAlignment(LabelAlignment(text) & Qt::AlignHorizontal_Mask);
  qreal y = 0;
  for (const QString& paragraph : s.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    const qreal top = y;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      line.setPosition({0, y - top});
      y += line.height();
    }
    layout.endLayout();
    if (draw) draw(layout, top);
  }
  return y;
}

}  // namespace

float LabelOverflow(const platform::Text& text, const QRectF& rect, float scale) {
  if (scale <= 0.0f) return 0.0f;
  const qreal below =
      LayOutParagraphs(text, LabelFont(text.fontSize, text.bold, scale), rect.width(), {}) -
      rect.height();
  return below > 0 ? static_cast<float>(below / scale) : 0.0f;
}

void ScenePainter::PaintLabel(QPainter& painter, const platform::Text& text, const QRectF& rect,
                              float scale) {
  if (text.text.empty() || text.color.a <= 0.0f) return;
  const QFont font = LabelFont(text.fontSize, text.bold, scale);
  painter.setFont(font);
  painter.setPen(ToQColor(text.color));
  QString s = QString::fromStdString(text.text);
  // Left and right mean start and end: a right-to-left text starts at the right edge, and wraps
  // and orders its runs as right-to-left text.
  const Qt::LayoutDirection direction = DirectionOf(text, s);
  painter.setLayoutDirection(direction);
  if (text.scrollable && text.wrap) {
    // Laid out as LabelOverflow measures it, and moved up by the offset.
    const float overflow = LabelOverflow(text, rect, scale);
    const qreal offset = std::clamp(text.scrollOffset, 0.0f, overflow) * scale;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    LayOutParagraphs(text, font, rect.width(), [&](QTextLayout& layout, qreal top) {
      layout.draw(&painter, rect.topLeft() + QPointF(0, top - offset));
    });
    painter.restore();
    return;
  }
  int flags = static_cast<int>(LabelAlignment(text));
  if (text.wrap) {
    flags |= Qt::TextWordWrap;
  } else {
    // One line that does not fit ends in an ellipsis rather than being cut mid-letter.
    s = QFontMetricsF(font).elidedText(s, Qt::ElideRight, rect.width());
  }
  painter.drawText(rect, flags, s);
}

}  // namespace vn::player
