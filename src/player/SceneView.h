#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "player/CanvasLayout.h"
#include "player/NativeControls.h"
#include "player/ScenePainter.h"
#include "player/SpriteCache.h"

namespace vn::platform {
class Engine;
class GameObject;
}  // namespace vn::platform

namespace vn::player {

// The window's drawing surface: paints the engine's shown objects and turns the user's input into
// engine input. It paints only when what it shows changed (the placement, or a drawn object's
// text, colour, sprite or font). A left press and release on the same button is a tap; Escape, the
// phone's Back key, is held in the engine's key state while it is pressed; the engine's screen
// size is the canvas size in canvas units (the scene's pixels), which the window scales to fit.
// Native widgets for text fields and dropdowns sit on top. The mouse wheel over a viewport scrolls
// it, and so does a press dragged up or down beyond a few pixels, which then is no tap; the offset
// goes into the viewport's ScrollRect.
class SceneView : public QWidget {
 public:
  SceneView(platform::Engine& engine, const std::filesystem::path& assetsDir,
            QWidget* parent = nullptr);
  ~SceneView() override;

  // Steps the engine once per display frame with the real time elapsed (at most 0.1 s a frame)
  // while anything is due (Engine::NextDue) and for a few frames after input; then the clock
  // sleeps until the next due time or the next input, and the frame that wakes it is as long as
  // the sleep was. A frame that throws stops the clock and ends the event loop with exit code 2;
  // once the engine quits (the app finished) the window closes and the event loop ends with 0.
  void StartClock();
  void StopClock();
  // Input came, or something outside the engine changed what is due: frames run again.
  void Wake();
  // Whether the clock sleeps (no frame until the next due time or input).
  bool asleep() const { return asleep_; }
  // One engine frame of `dt` seconds, then Refresh.
  void Step(float dt);
  // Brings the window in step with the scene: layout, native widgets, repaint. Needed after every
  // frame that someone else runs (a script), before the window handles input again.
  void Refresh();

  // Asked when the user closes the window; false keeps it open.
  void SetCloseGuard(std::function<bool()> mayClose) { mayClose_ = std::move(mayClose); }

  const CanvasLayout& layout() const { return layout_; }
  platform::Engine& engine() const { return engine_; }
  const NativeControls& controls() const { return *controls_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Tab moves the engine's focus ring, not Qt's focus among the native widgets.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  // True for the keys the engine sees: Escape, and the keys of the focus ring. Inside a native
  // widget only Tab and the Ctrl shortcuts are the ring's; the other keys edit the text.
  bool HandleKey(const QKeyEvent& event, bool inWidget = false);
  // The focus ring around the focused control, in window pixels; empty when none is drawn.
  QRectF FocusRingRect() const;
  // Gives the keyboard to what the engine's focus says: a dropdown's native widget, or the scene.
  void FollowFocus();
  void ReleaseEscape();
  // Sets a viewport's offset (canvas units) and redraws; the layout keeps it within the content.
  void ScrollTo(platform::GameObject* viewport, float offset);
  // The scrollable label the wheel at `point` scrolls, or null.
  const PlacedObject* ScrollableLabelAt(QPointF point) const;

  platform::Engine& engine_;
  SpriteCache sprites_;
  ScenePainter painter_;
  CanvasLayout layout_;
  std::unique_ptr<NativeControls> controls_;
  std::function<bool(const platform::GameObject*)> hosts_;  // labels a native widget shows
  std::function<bool()> mayClose_;
  std::uint64_t shown_ = 0;  // the painter's signature of what was last asked to be painted
  // Picks the next frame's moment after a frame: the frame rate, the next due time, or none.
  void ScheduleNext();

  QTimer clock_;
  QElapsedTimer elapsed_;
  std::unique_ptr<QObject> wakeOnInput_;
  bool clockOn_ = false;
  bool asleep_ = false;
  int settleFrames_ = 0;                             // frames still run after the last input
  platform::GameObject* pressed_ = nullptr;          // button under the press, until the release
  platform::GameObject* pressedViewport_ = nullptr;  // viewport under the press, likewise
  QPointF pressAt_;
  float pressOffset_ = 0.0f;  // the viewport's offset at the press
  bool dragging_ = false;     // the press has moved far enough to scroll instead of tapping
  bool escapeHeld_ = false;
  long escapePressFrame_ = 0;
  bool escapeReleaseDue_ = false;
  unsigned long focusMoves_ = 0;  // the focus ring's move count at the last Refresh
  QRectF ring_;                   // the focus ring last asked to be painted
  const platform::GameObject* topWindow_ = nullptr;  // the topmost window last announced
};

}  // namespace vn::player
