#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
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

// One drawn object as the window draws it: its rectangle in window pixels (y grows downward),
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

// Where the drawn objects of the engine land in the window. The canvas is a phone-shaped column:
// the scene's reference width, and the reference height grown to the window's shape when the
// window is taller than the reference; it is scaled to fit the window and centred, so a wide
// window shows the column with margins at its sides instead of stretching the controls. A root
// object's parent rectangle is the whole canvas. Objects are listed in drawing order, parents
// before children, so the last one under a point is the topmost. The children of an object with a
// ScrollRect are moved up by its offset and clipped to its rectangle; those wholly outside it are
// not listed at all, so a long list costs only the rows on screen. Laying out also brings every
// offset back within [0, how far the content reaches below the viewport], so a list that got
// shorter never leaves empty space at its end.
// Rectangles come from the engine's layout cache, resolved again only where the scene changed.
// The pointers are valid until the engine runs its next frame; update after every frame.
class CanvasLayout {
 public:
  // Space kept below the lowest row when a list is scrolled to its end, in canvas units.
  static constexpr float kContentMargin = 28.0f;

  // Brings the placement up to date; true when it changed (something moved, appeared, went or
  // scrolled, or the window changed size). A frame that changed none of that costs a look at the
  // roots and the viewports' offsets.
  bool Update(platform::Engine& engine, QSize windowSize);

  float scale() const { return scale_; }
  // Canvas units, y grows upward from the bottom-left corner.
  QSizeF canvasSize() const { return {width_, height_}; }
  // Where the canvas is in the window, in window pixels.
  const QRectF& column() const { return column_; }
  const std::vector<PlacedObject>& placed() const { return placed_; }
  // The object's window rectangle, or null when it is not drawn (hidden, or scrolled out).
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
  // `transform` maps the object's parent frame (canvas units) to window pixels.
  void Place(platform::GameObject& object, const QTransform& transform,
             const std::optional<QRectF>& clip);
  void PlaceChildren(platform::GameObject& object, const QTransform& transform,
                     const std::optional<QRectF>& clip);

  float scale_ = 1.0f;
  float width_ = 0.0f;
  float height_ = 0.0f;
  QRectF column_;
  QSize window_;
  platform::Vector2 reference_;
  std::vector<platform::GameObject*> roots_;
  std::uint64_t seen_ = 0;  // the generation of the last look at the scene
  std::vector<std::pair<platform::ScrollRect*, float>> offsets_;
  std::vector<PlacedObject> placed_;
  std::unordered_map<const platform::GameObject*, size_t> index_;
};

}  // namespace vn::player
