#pragma once

#include <unordered_map>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"

namespace vn::player {

// One shown object as the window draws it: its rectangle in window pixels (y grows downward).
struct PlacedObject {
  platform::GameObject* object = nullptr;
  QRectF rect;
};

// Where every shown object of the engine lands in the window. The canvas is the scene's reference
// size grown along one side to the window's shape, never shrunk: a portrait window as narrow as
// the reference or narrower is as wide as the reference (scale = window width / reference width),
// a wider one is as tall as the reference, so fixed-size parts never crowd together when the
// window is turned to landscape. A root object's parent rectangle is the whole canvas. Objects are
// listed in drawing order, parents before children, so the last one under a point is the topmost.
// The pointers are valid until the engine runs its next frame; lay out again after every frame.
class CanvasLayout {
 public:
  void Update(platform::Engine& engine, QSize windowSize);

  float scale() const { return scale_; }
  // Canvas units, y grows upward from the bottom-left corner.
  QSizeF canvasSize() const { return {width_, height_}; }
  const std::vector<PlacedObject>& placed() const { return placed_; }
  // The object's window rectangle, or null when it is not shown.
  const QRectF* RectOf(const platform::GameObject* object) const;

  // The button a press at `point` goes to. The topmost object there that catches presses (one
  // with an image or a control) decides: the press goes to the button on it or on its nearest
  // ancestor, so a dimmed backdrop keeps presses from the rows below it. Null when there is no
  // such button, it is not interactable, or a text field or dropdown comes first.
  platform::GameObject* ButtonAt(QPointF point) const;
  // The topmost object at `point` that catches presses, or null.
  platform::GameObject* CatcherAt(QPointF point) const;

 private:
  void Place(platform::GameObject& object, const platform::Rect& parent,
             const QTransform& transform);
  QRectF ToWindow(const platform::Rect& r) const;

  float scale_ = 1.0f;
  float width_ = 0.0f;
  float height_ = 0.0f;
  std::vector<PlacedObject> placed_;
  std::unordered_map<const platform::GameObject*, size_t> index_;
};

}  // namespace vn::player
