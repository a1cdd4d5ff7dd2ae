#include "player/CanvasLayout.h"

#include <algorithm>

#include "platform/engine/Button.h"
#include "platform/engine/Dropdown.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/RectTransform.h"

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
  for (platform::GameObject* root : engine.Roots()) Place(*root, canvas, QTransform());
}

QRectF CanvasLayout::ToWindow(const platform::Rect& r) const {
  return QRectF(r.x * scale_, (height_ - r.y - r.height) * scale_, r.width * scale_,
                r.height * scale_)
      .normalized();
}

void CanvasLayout::Place(platform::GameObject& object, const platform::Rect& parent,
                         const QTransform& transform) {
  if (!object.activeSelf() || object.destroyPending()) return;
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
  index_[&object] = placed_.size();
  placed_.push_back({&object, t.mapRect(unscaled)});
  for (const auto& child : object.children()) Place(*child, own, t);
}

const QRectF* CanvasLayout::RectOf(const platform::GameObject* object) const {
  auto it = index_.find(object);
  return it == index_.end() ? nullptr : &placed_[it->second].rect;
}

platform::GameObject* CanvasLayout::CatcherAt(QPointF point) const {
  for (auto it = placed_.rbegin(); it != placed_.rend(); ++it)
    if (it->rect.contains(point) && CatchesPresses(*it->object)) return it->object;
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
