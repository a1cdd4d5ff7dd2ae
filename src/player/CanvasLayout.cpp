#include "player/CanvasLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/Button.h"
#include "platform/engine/Dropdown.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ScrollRect.h"

namespace vn::player {

namespace {

bool CatchesPresses(const platform::GameObject& object) {
  return object.GetComponent<platform::Image>() || object.GetComponent<platform::Button>() ||
         object.GetComponent<platform::InputField>() || object.GetComponent<platform::Dropdown>();
}

}  // namespace

void CanvasLayout::Update(platform::Engine& engine, QSize windowSize) {
  placed_.clear();
  index_.clear();
  if (windowSize.width() <= 0 || windowSize.height() <= 0) return;
  const platform::Scene* scene = engine.scenes().activeScene();
  const bool sized = scene && scene->referenceSize.x > 0 && scene->referenceSize.y > 0;
  const platform::Vector2 reference = sized ? scene->referenceSize : platform::Vector2{1080, 1920};
  const float w = static_cast<float>(windowSize.width());
  const float h = static_cast<float>(windowSize.height());
  scale_ = std::min(w / reference.x, h / reference.y);
  width_ = w / scale_;
  height_ = h / scale_;
  const platform::Rect canvas{0.0f, 0.0f, width_, height_};
  for (platform::GameObject* root : engine.Roots()) Place(*root, canvas, QTransform(), {});
}

QRectF CanvasLayout::ToWindow(const platform::Rect& r) const {
  return QRectF(r.x * scale_, (height_ - r.y - r.height) * scale_, r.width * scale_,
                r.height * scale_)
      .normalized();
}

qreal CanvasLayout::Place(platform::GameObject& object, const platform::Rect& parent,
                          const QTransform& transform, const std::optional<QRectF>& clip) {
  if (!object.activeSelf() || object.destroyPending())
    return -std::numeric_limits<qreal>::infinity();
  const platform::RectTransform& rt = object.rect();
  const platform::Rect own = rt.Resolve(parent);
  const QRectF unscaled = ToWindow(own);
  QTransform t = transform;
  if (rt.localScale.x != 1.0f || rt.localScale.y != 1.0f) {
    // Scaled about the rectangle's centre, together with everything below it.
    const QPointF c = unscaled.center();
    t = QTransform::fromTranslate(-c.x(), -c.y()) *
        QTransform::fromScale(rt.localScale.x, rt.localScale.y) *
        QTransform::fromTranslate(c.x(), c.y()) * transform;
  }
  const QRectF rect = t.mapRect(unscaled);
  index_[&object] = placed_.size();
  placed_.push_back({&object, rect, clip});
  if (auto* scroll = object.GetComponent<platform::ScrollRect>()) {
    PlaceContent(object, *scroll, own, t, clip ? clip->intersected(rect) : rect);
    return rect.bottom();
  }
  qreal lowest = rect.bottom();
  for (const auto& child : object.children())
    lowest = std::max(lowest, Place(*child, own, t, clip));
  return lowest;
}

void CanvasLayout::PlaceContent(platform::GameObject& viewport, platform::ScrollRect& scroll,
                                const platform::Rect& own, const QTransform& transform,
                                const QRectF& clip) {
  const qreal bottom = placed_[index_.at(&viewport)].rect.bottom();
  // Window pixels per canvas unit of the content, with any scaling of the viewport's ancestors.
  const qreal unit = scale_ * std::abs(transform.m22());
  const size_t first = placed_.size();
  auto placeChildren = [&] {
    // Placing again lists the same objects in the same order, so their indices stay valid.
    placed_.resize(first);
    const QTransform shifted = QTransform::fromTranslate(0.0, -scroll.offset * scale_) * transform;
    qreal lowest = -std::numeric_limits<qreal>::infinity();
    for (const auto& child : viewport.children())
      lowest = std::max(lowest, Place(*child, own, shifted, clip));
    return lowest;
  };
  const float offset = std::isfinite(scroll.offset) ? scroll.offset : 0.0f;
  scroll.offset = offset;
  const qreal lowest = placeChildren();
  // How far the unscrolled content reaches below the viewport's bottom edge, in canvas units.
  const qreal overflow = std::isfinite(lowest) && unit > 0.0
                             ? (lowest - bottom) / unit + offset + kContentMargin
                             : 0.0;
  const float clamped = std::clamp(offset, 0.0f, static_cast<float>(std::max(0.0, overflow)));
  if (clamped == offset) return;
  scroll.offset = clamped;
  placeChildren();
}

const QRectF* CanvasLayout::RectOf(const platform::GameObject* object) const {
  auto it = index_.find(object);
  return it == index_.end() ? nullptr : &placed_[it->second].rect;
}

const PlacedObject* CanvasLayout::PlacedOf(const platform::GameObject* object) const {
  auto it = index_.find(object);
  return it == index_.end() ? nullptr : &placed_[it->second];
}

platform::GameObject* CanvasLayout::CatcherAt(QPointF point) const {
  for (auto it = placed_.rbegin(); it != placed_.rend(); ++it)
    if (it->Shows(point) && CatchesPresses(*it->object)) return it->object;
  return nullptr;
}

platform::GameObject* CanvasLayout::ViewportAt(QPointF point) const {
  for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
    if (!it->Shows(point)) continue;
    if (it->object->GetComponent<platform::ScrollRect>()) return it->object;
    if (!CatchesPresses(*it->object)) continue;
    for (platform::GameObject* o = it->object; o; o = o->parent())
      if (o->GetComponent<platform::ScrollRect>()) return o;
    return nullptr;
  }
  return nullptr;
}

platform::GameObject* CanvasLayout::ButtonAt(QPointF point) const {
  for (platform::GameObject* o = CatcherAt(point); o; o = o->parent()) {
    if (auto* button = o->GetComponent<platform::Button>())
      return button->interactable ? o : nullptr;
    // Text fields and dropdowns take their own presses (their native widgets sit there).
    if (o->GetComponent<platform::InputField>() || o->GetComponent<platform::Dropdown>())
      return nullptr;
  }
  return nullptr;
}

}  // namespace vn::player
