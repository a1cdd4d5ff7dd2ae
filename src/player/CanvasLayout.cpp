/*
 * Turns the engine's tree of objects into a flat list of window rectangles and answers pointer
 * questions from it. Update first looks for a change and, finding one, rebuilds the list by
 * walking each live root: Place records an object, and PlaceChildren goes down into those of its
 * children that can show. The lookups and hit tests read what the last rebuild left, so Update has
 * to run before them. Hit tests walk the list backwards because later entries are drawn on top.
 */
#include "player/CanvasLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Button.h"
#include "platform/engine/Dropdown.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Layout.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ScrollRect.h"

namespace vn::player {

namespace {

using platform::ComponentKind;

bool CatchesPresses(const platform::GameObject& object) {
  return object.HasComponent(ComponentKind::Image) || object.HasComponent(ComponentKind::Button) ||
         object.HasComponent(ComponentKind::InputField) ||
         object.HasComponent(ComponentKind::Dropdown);
}

QRectF ToQt(const platform::Rect& r) {
  return QRectF(r.x, r.y, r.width, r.height);
}

}  // namespace

bool CanvasLayout::Update(platform::Engine& engine, QSize windowSize) {
  const platform::Scene* scene = engine.scenes().activeScene();
  const bool sized = scene && scene->referenceSize.x > 0 && scene->referenceSize.y > 0;
  // A reference size with a zero or negative side would break the divisions below, so 1080 by 1920
  // takes its place.
  const platform::Vector2 reference = sized ? scene->referenceSize : platform::Vector2{1080, 1920};
  std::vector<platform::GameObject*> roots = engine.Roots();

  bool moved = windowSize != window_ || reference != reference_ || roots != roots_;
  for (size_t i = 0; !moved && i < roots.size(); ++i) moved = roots[i]->subtreeChanged() > seen_;
  // Nothing was destroyed since the last look, so the viewports are still there.
  for (size_t i = 0; !moved && i < offsets_.size(); ++i)
    moved = offsets_[i].first->offset != offsets_[i].second;
  if (!moved) return false;

  window_ = windowSize;
  reference_ = reference;
  roots_ = std::move(roots);
  placed_.clear();
  index_.clear();
  offsets_.clear();
  seen_ = platform::CloseGeneration();
  if (windowSize.width() <= 0 || windowSize.height() <= 0) return true;

  const float w = static_cast<float>(windowSize.width());
  const float h = static_cast<float>(windowSize.height());
  // The tighter side sets the scale. A 1920x1080 window with a 1080x1920 reference gives min(1.78,
  // 0.5625) = 0.5625, so the column is 607.5 pixels wide and starts at 656.25. A 1080x2400 window
  // gives scale 1 and a canvas height of 2400.
  scale_ = std::min(w / reference.x, h / reference.y);
  width_ = reference.x;
  height_ = std::max(reference.y, h / scale_);
  column_ = QRectF((w - width_ * scale_) / 2.0f, 0.0, width_ * scale_, height_ * scale_);
  // Canvas units, y up from the column's bottom-left corner, to window pixels.
  const QTransform canvas(scale_, 0.0, 0.0, -scale_, column_.left(), column_.bottom());
  const platform::Rect whole{0.0f, 0.0f, width_, height_};
  for (platform::GameObject* root : roots_) {
    if (!root->activeAndLive()) continue;
    platform::ResolveLayout(*root, whole, seen_);
    Place(*root, canvas, {});
  }
  return true;
}

void CanvasLayout::Place(platform::GameObject& object, const QTransform& transform,
                         const std::optional<QRectF>& clip) {
  const platform::RectTransform& rt = object.rect();
  const platform::Rect& own = rt.layout.rect;
  QTransform t = transform;
  if (rt.localScale().x != 1.0f || rt.localScale().y != 1.0f) {
    // Scaled about the rectangle's centre, together with everything below it.
    const float cx = own.x + own.width / 2.0f;
    const float cy = own.y + own.height / 2.0f;
    // Qt applies the leftmost factor first: centre to the origin, scale, back again, then the
    // parent's mapping. At scale 2, a left edge at 200 with its centre at 250 goes to -50, -100
    // and then 150.
    t = QTransform::fromTranslate(-cx, -cy) *
        QTransform::fromScale(rt.localScale().x, rt.localScale().y) *
        QTransform::fromTranslate(cx, cy) * transform;
  }
  const QRectF rect = t.mapRect(ToQt(own));
  // A position is stored, not a pointer, because placed_ may reallocate while it grows.
  index_[&object] = placed_.size();
  placed_.push_back({&object, rect, clip});

  auto* scroll = object.GetComponent<platform::ScrollRect>();
  if (!scroll) {
    PlaceChildren(object, t, clip);
    return;
  }
  // How far the content reaches below the viewport's bottom edge, unscrolled.
  const platform::LayoutCache& c = rt.layout;
  const float overflow = c.hasContent ? own.y - c.content.y + kContentMargin : 0.0f;
  // std::clamp lets NaN through, and NaN differs from itself, so Update would then see a change on
  // every call.
  const float offset = std::isfinite(scroll->offset) ? scroll->offset : 0.0f;
  // With the viewport's bottom at 100 and the content's at -400, the limit is 500 + 28 = 528.
  // Content that ends well above the bottom edge gives a negative overflow, and the limit becomes
  // 0.
  scroll->offset = std::clamp(offset, 0.0f, std::max(0.0f, overflow));
  // Recorded after clamping, so that the correction made here doesn't count as a scroll at the
  // next Update.
  offsets_.emplace_back(scroll, scroll->offset);
  // The shift comes before t, in canvas units with y upward, so a positive offset moves the
  // children up. Nested viewports narrow the clip to their common part.
  PlaceChildren(object, QTransform::fromTranslate(0.0, scroll->offset) * t,
                clip ? clip->intersected(rect) : rect);
}

void CanvasLayout::PlaceChildren(platform::GameObject& object, const QTransform& transform,
                                 const std::optional<QRectF>& clip) {
  size_t first = 0, last = object.childCount();
  // Long child lists are first narrowed to the range that crosses the clip. When the transform
  // can't be inverted, as with a zero scale, the full range stays and the test in the loop does
  // the culling.
  if (clip && last >= platform::kIndexedChildren) {
    bool invertible = false;
    const QTransform back = transform.inverted(&invertible);
    if (invertible) {
      // The clip in the children's frame: y grows upward there, so top() is the lower edge.
      const QRectF band = back.mapRect(*clip);
      std::tie(first, last) = platform::ChildrenBetween(object, static_cast<float>(band.top()),
                                                        static_cast<float>(band.bottom()));
    }
  }
  for (size_t i = first; i < last; ++i) {
    platform::GameObject& child = *object.GetChild(i);
    if (!child.activeAndLive()) continue;
    if (clip && !transform.mapRect(ToQt(child.rect().layout.bounds)).intersects(*clip)) continue;
    Place(child, transform, clip);
  }
}

// The pointer refers into placed_, so it lasts only until the next rebuild.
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
    // Objects that neither scroll nor catch presses, such as plain labels, are passed over. The
    // first catcher ends the search, even when no ancestor of it scrolls.
    if (!it->Shows(point)) continue;
    if (it->object->HasComponent(ComponentKind::ScrollRect)) return it->object;
    if (!CatchesPresses(*it->object)) continue;
    for (platform::GameObject* o = it->object; o; o = o->parent())
      if (o->HasComponent(ComponentKind::ScrollRect)) return o;
    return nullptr;
  }
  return nullptr;
}

platform::GameObject* CanvasLayout::ButtonAt(QPointF point) const {
  for (platform::GameObject* o = CatcherAt(point); o; o = o->parent()) {
    // A disabled button still ends the climb, so its press doesn't fall through to a button
    // further up.
    if (auto* button = o->GetComponent<platform::Button>())
      return button->interactable ? o : nullptr;
    // Text fields and dropdowns take their own presses (their native widgets sit there).
    if (o->HasComponent(ComponentKind::InputField) || o->HasComponent(ComponentKind::Dropdown))
      return nullptr;
  }
  return nullptr;
}

}  // namespace vn::player
