#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"

namespace vn::platform {
class ScrollRect;
}

namespace vn::player {

// One shown object as the window draws it: its rectangle in window pixels (y grows downward),
// moved by the scrolling of the viewports it is in, and the part of the window those viewports
// let it show in (none: the whole window).
struct PlacedObject {
  platform::GameObject* object = nullptr;
  QRectF rect;
  std::optional<QRectF> clip;

  // Whether the object is drawn at `point`: on it and inside its viewports.
  bool Shows(QPointF point) const {
    return rect.contains(point) && (!clip || clip->contains(point));
  }
  // The part of the rectangle that is drawn.
  QRectF Visible() const { return clip ? rect.intersected(*clip) : rect; }
};

// Where every shown object of the engine lands in the window. The canvas is the scene's reference
// size grown along one side to the window's shape, never shrunk: a portrait window as narrow as
// the reference or narrower is as wide as the reference (scale = window width / reference width),
// a wider one is as tall as the reference, so fixed-size parts never crowd together when the
// window is turned to landscape. A root object's parent rectangle is the whole canvas. Objects are
// listed in drawing order, parents before children, so the last one under a point is the topmost.
// The children of an object with a ScrollRect are moved up by its offset and clipped to its
// rectangle. Laying out also brings every offset back within [0, how far the content reaches below
// the viewport], so a list that got shorter never leaves empty space at its end.
// The pointers are valid until the engine runs its next frame; lay out again after every frame.
class CanvasLayout {
 public:
  // Space kept below the lowest row when a list is scrolled to its end, in canvas units.
  static constexpr float kContentMargin = 28.0f;

  void Update(platform::Engine& engine, QSize windowSize);

  float scale() const { return scale_; }
  // Canvas units, y grows upward from the bottom-left corner.
  QSizeF canvasSize() const { return {width_, height_}; }
  const std::vector<PlacedObject>& placed() const { return placed_; }
  // The object's window rectangle, or null when it is not shown.
  const QRectF* RectOf(const platform::GameObject* object) const;
  const PlacedObject* PlacedOf(const platform::GameObject* object) const;

  // The button a press at `point` goes to. The topmost object there that catches presses (one
  // with an image or a control) decides: the press goes to the button on it or on its nearest
  // ancestor, so a dimmed backdrop keeps presses from the rows below it. Null when there is no
  // such button, it is not interactable, or a text field or dropdown comes first.
  platform::GameObject* ButtonAt(QPointF point) const;
  // The topmost object at `point` that catches presses, or null.
  platform::GameObject* CatcherAt(QPointF point) const;
  // The viewport the mouse at `point` scrolls: the one the topmost press catcher there is in or,
  // over an empty part of a viewport, that viewport. Null when something else is on top.
  platform::GameObject* ViewportAt(QPointF point) const;

 private:
  // Returns the lowest bottom edge (window pixels) of what the object and everything below it
  // draw; a viewport's content counts only as far as the viewport reaches. -inf when not shown.
  qreal Place(platform::GameObject& object, const platform::Rect& parent,
              const QTransform& transform, const std::optional<QRectF>& clip);
  void PlaceContent(platform::GameObject& viewport, platform::ScrollRect& scroll,
                    const platform::Rect& own, const QTransform& transform, const QRectF& clip);
  QRectF ToWindow(const platform::Rect& r) const;

  float scale_ = 1.0f;
  float width_ = 0.0f;
  float height_ = 0.0f;
  std::vector<PlacedObject> placed_;
  std::unordered_map<const platform::GameObject*, size_t> index_;
};

}  // namespace vn::player
