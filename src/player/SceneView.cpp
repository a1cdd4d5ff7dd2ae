#include "player/SceneView.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <spdlog/spdlog.h>
#include <QAccessible>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/engine/Dropdown.h"
#include "platform/engine/Engine.h"
#include "platform/engine/InputField.h"
#include "platform/engine/ScrollRect.h"
#include "platform/engine/Text.h"
#include "player/AccessibleScene.h"

namespace vn::player {

namespace {

constexpr int kFrameMs = 16;
constexpr float kMaxFrame = 0.1f;
// Frames run after input before the clock may sleep: what a tap changed in one frame, other
// steps follow in the next (labels, lists, the bars).
constexpr int kSettleFrames = 3;

// Wakes the clock on the user's input anywhere in the window, native widgets included.
class WakeOnInput : public QObject {
 public:
  explicit WakeOnInput(SceneView& view) : view_(view) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::InputMethod:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
      case QEvent::Resize:
      case QEvent::Close:
        view_.Wake();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  SceneView& view_;
};
// Canvas units one wheel notch scrolls: about a list row with its gap.
constexpr float kWheelStep = 180.0f;
// Window pixels a press must move before it scrolls rather than taps.
constexpr qreal kDragThreshold = 12.0;
// The focus ring: window pixels outside the control, and the stroke's width.
constexpr qreal kRingGap = 3.0;
constexpr qreal kRingWidth = 3.0;

platform::ScrollRect& ScrollOf(platform::GameObject& viewport) {
  return *viewport.GetComponent<platform::ScrollRect>();
}

}  // namespace

SceneView::SceneView(platform::Engine& engine, const std::filesystem::path& assetsDir,
                     QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      sprites_(assetsDir / "sprites"),
      painter_(sprites_),
      controls_(std::make_unique<NativeControls>(*this, engine, this)),
      hosts_([this](const platform::GameObject* label) { return controls_->Hosts(label); }) {
  setFocusPolicy(Qt::StrongFocus);
  InstallAccessibleScene();
  setAttribute(Qt::WA_OpaquePaintEvent);
  clock_.setTimerType(Qt::PreciseTimer);
  clock_.setInterval(kFrameMs);
  connect(&clock_, &QTimer::timeout, this, [this] {
    // After a sleep the engine's time catches up at once, so its timers run out when they should.
    const float elapsed = static_cast<float>(elapsed_.restart()) / 1000.0f;
    const float dt = asleep_ ? std::max(elapsed, 0.001f) : std::clamp(elapsed, 0.001f, kMaxFrame);
    asleep_ = false;
    try {
      Step(dt);
    } catch (const std::exception& e) {
      StopClock();
      spdlog::error("frame {} failed: {}", engine_.time().frameCount, e.what());
      QCoreApplication::exit(1);  // the work failed; 2 is for usage errors
    }
    // The app finished itself (its way out): the window closes and the program ends normally.
    if (engine_.quitting()) {
      StopClock();
      // Nothing is left to stay for: the close guard is for the user closing the window.
      mayClose_ = nullptr;
      close();
      QCoreApplication::exit(0);
      return;
    }
    ScheduleNext();
  });
  Refresh();
}

SceneView::~SceneView() {
  if (wakeOnInput_) QCoreApplication::instance()->removeEventFilter(wakeOnInput_.get());
  ReleaseEscape();
  // The native widgets go before the engine's objects they point at can.
  controls_.reset();
}

void SceneView::StartClock() {
  if (!wakeOnInput_) {
    wakeOnInput_ = std::make_unique<WakeOnInput>(*this);
    QCoreApplication::instance()->installEventFilter(wakeOnInput_.get());
  }
  clockOn_ = true;
  asleep_ = false;
  settleFrames_ = kSettleFrames;
  elapsed_.start();
  clock_.start(kFrameMs);
}

void SceneView::StopClock() {
  clockOn_ = false;
  asleep_ = false;
  clock_.stop();
}

void SceneView::Wake() {
  settleFrames_ = kSettleFrames;
  // Only a sleeping clock is restarted: input while frames run must not put the next one off.
  if (!clockOn_ || !asleep_) return;
  clock_.start(0);
}

void SceneView::ScheduleNext() {
  if (!clockOn_) return;
  const float now = engine_.time().time;
  const float due = engine_.NextDue();
  constexpr float kFrame = static_cast<float>(kFrameMs) / 1000.0f;
  if (settleFrames_ > 0 || due <= now + kFrame) {
    if (settleFrames_ > 0) --settleFrames_;
    clock_.start(kFrameMs);
    return;
  }
  asleep_ = true;
  if (!std::isfinite(due)) {
    clock_.stop();
    return;
  }
  const double wait = std::ceil(static_cast<double>(due - now) * 1000.0);
  clock_.start(static_cast<int>(std::min(wait, 24.0 * 3600.0 * 1000.0)));
}

void SceneView::Step(float dt) {
  engine_.RunFrame(dt);
  Refresh();
}

void SceneView::Refresh() {
  bool moved = layout_.Update(engine_, size());
  // Long lists make the rows a scroll or a new size brings into view before anything is drawn;
  // the rows they made are laid out at once. A row held pressed may now show another entry, so
  // the press is let go: releasing it taps nothing.
  if (engine_.FollowViewports()) {
    moved = layout_.Update(engine_, size()) || moved;
    pressed_ = nullptr;
  }
  // The app sees the canvas as its screen, so sizes it derives from the screen scale with the rest.
  const QSizeF canvas = layout_.canvasSize();
  engine_.screen().width = static_cast<int>(std::lround(canvas.width()));
  engine_.screen().height = static_cast<int>(std::lround(canvas.height()));
  if (pressed_ && !layout_.RectOf(pressed_)) pressed_ = nullptr;
  if (pressedViewport_ && !layout_.RectOf(pressedViewport_)) pressedViewport_ = nullptr;
  controls_->Sync(layout_);
  // A press and release between two frames still gives the engine one frame with the key down.
  if (escapeReleaseDue_ && engine_.time().frameCount != escapePressFrame_) {
    escapeReleaseDue_ = false;
    engine_.input().SetHeld(platform::KeyCode::Escape, false);
  }
  // Painted only when what it shows changed: an idle window costs next to nothing.
  const std::uint64_t look = ScenePainter::Signature(layout_, hosts_);
  bool ringMoved = false;
  if (moved || look != shown_ || engine_.focus().moves() != focusMoves_) {
    const bool keyed = engine_.focus().moves() != focusMoves_;
    focusMoves_ = engine_.focus().moves();
    const QRectF ring = FocusRingRect();
    ringMoved = ring != ring_;
    ring_ = ring;
    if (keyed) FollowFocus();
    if (keyed) AnnounceFocus(*this, engine_.focus().focused());
    if (moved && QAccessible::isActive()) {
      const auto layers = engine_.focus().Layers();
      const platform::GameObject* top = layers.size() > 1 ? layers.back() : nullptr;
      if (top != topWindow_ && top) AnnounceWindow(*this, layers.back());
      topWindow_ = top;
    }
  }
  if (moved || look != shown_ || ringMoved) {
    shown_ = look;
    update();
  }
}

QRectF SceneView::FocusRingRect() const {
  const platform::GameObject* focused = engine_.focus().focused();
  const PlacedObject* placed = focused ? layout_.PlacedOf(focused) : nullptr;
  if (!placed) return {};
  // Just outside the control, so its own edge and label stay as they are.
  return placed->Visible().adjusted(-kRingGap, -kRingGap, kRingGap, kRingGap);
}

void SceneView::FollowFocus() {
  platform::GameObject* focused = engine_.focus().focused();
  if (focused && focused->GetComponent<platform::InputField>()) return;  // its widget takes it
  if (auto* dropdown = focused ? focused->GetComponent<platform::Dropdown>() : nullptr) {
    if (QComboBox* combo = controls_->ComboOf(dropdown)) {
      combo->setFocus(Qt::TabFocusReason);
      return;
    }
  }
  if (focusWidget() && focusWidget() != this && isAncestorOf(focusWidget()))
    setFocus(Qt::TabFocusReason);
}

void SceneView::paintEvent(QPaintEvent*) {
  // Up to date: a frame may have run since the last Refresh.
  layout_.Update(engine_, size());
  QPainter painter(this);
  painter_.Paint(painter, layout_, hosts_);
  ring_ = FocusRingRect();
  if (ring_.isEmpty()) return;
  // Two strokes, dark inside light, so the ring shows on light and dark controls alike.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(255, 255, 255), kRingWidth + 2.0));
  painter.drawRoundedRect(ring_, kRingGap * 2, kRingGap * 2);
  painter.setPen(QPen(QColor(21, 101, 192), kRingWidth));
  painter.drawRoundedRect(ring_, kRingGap * 2, kRingGap * 2);
}

void SceneView::resizeEvent(QResizeEvent*) {
  Refresh();
}

void SceneView::mousePressEvent(QMouseEvent* event) {
  // A press on the scene itself takes the keyboard from a text field, as a tap outside it does.
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) return;
  pressed_ = layout_.ButtonAt(event->position());
  pressedViewport_ = layout_.ViewportAt(event->position());
  pressAt_ = event->position();
  pressOffset_ = pressedViewport_ ? ScrollOf(*pressedViewport_).offset : 0.0f;
  dragging_ = false;
}

void SceneView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !pressedViewport_) return;
  const qreal moved = pressAt_.y() - event->position().y();
  if (!dragging_ && std::abs(moved) < kDragThreshold) return;
  dragging_ = true;
  pressed_ = nullptr;
  // The content follows the pointer from where it was pressed.
  ScrollTo(pressedViewport_, pressOffset_ + static_cast<float>(moved / layout_.scale()));
}

void SceneView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressedViewport_ = nullptr;
  dragging_ = false;
  platform::GameObject* pressed = std::exchange(pressed_, nullptr);
  if (pressed && layout_.ButtonAt(event->position()) == pressed) engine_.QueueTap(pressed);
}

void SceneView::wheelEvent(QWheelEvent* event) {
  // Touchpads report how far the content should move in pixels; wheels report notches of 120.
  const qreal units = event->pixelDelta().isNull()
                          ? event->angleDelta().y() / 120.0 * kWheelStep
                          : static_cast<qreal>(event->pixelDelta().y()) / layout_.scale();
  if (platform::GameObject* viewport = layout_.ViewportAt(event->position())) {
    ScrollTo(viewport, ScrollOf(*viewport).offset - static_cast<float>(units));
    event->accept();
    return;
  }
  if (const PlacedObject* label = ScrollableLabelAt(event->position())) {
    auto& text = *label->object->GetComponent<platform::Text>();
    const float overflow = LabelOverflow(text, label->rect, layout_.scale());
    text.scrollOffset = std::clamp(
        std::min(text.scrollOffset, overflow) - static_cast<float>(units), 0.0f, overflow);
    Refresh();
    event->accept();
    return;
  }
  event->ignore();
}

const PlacedObject* SceneView::ScrollableLabelAt(QPointF point) const {
  // The label under the pointer, unless something that takes presses lies over it.
  const platform::GameObject* catcher = layout_.CatcherAt(point);
  for (auto it = layout_.placed().rbegin(); it != layout_.placed().rend(); ++it) {
    if (!it->Shows(point)) continue;
    const auto* text = it->object->GetComponent<platform::Text>();
    if (text && text->scrollable) return &*it;
    if (it->object == catcher) return nullptr;
  }
  return nullptr;
}

void SceneView::ScrollTo(platform::GameObject* viewport, float offset) {
  ScrollOf(*viewport).offset = offset;
  Refresh();
}

void SceneView::keyPressEvent(QKeyEvent* event) {
  if (!HandleKey(*event)) QWidget::keyPressEvent(event);
}

void SceneView::keyReleaseEvent(QKeyEvent* event) {
  if (!HandleKey(*event)) QWidget::keyReleaseEvent(event);
}

bool SceneView::eventFilter(QObject* watched, QEvent* event) {
  // Escape means Back even while a text field has the keyboard.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
    if (HandleKey(static_cast<const QKeyEvent&>(*event), watched != this)) return true;
  return QWidget::eventFilter(watched, event);
}

void SceneView::closeEvent(QCloseEvent* event) {
  if (mayClose_ && !mayClose_()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void SceneView::changeEvent(QEvent* event) {
  // A key released while another window has the keyboard never reaches us.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) ReleaseEscape();
  QWidget::changeEvent(event);
}

namespace {

// The focus ring's key for a Qt key, when it is one.
std::optional<platform::NavKey> RingKey(const QKeyEvent& event, bool inWidget) {
  using platform::NavKey;
  const Qt::KeyboardModifiers mods =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods == Qt::ControlModifier) {
    switch (event.key()) {
      case Qt::Key_N:
        return NavKey::New;
      case Qt::Key_F:
        return NavKey::Find;
      case Qt::Key_Q:
        return NavKey::Quit;
      default:
        return std::nullopt;
    }
  }
  if (event.key() == Qt::Key_Backtab || (event.key() == Qt::Key_Tab && mods == Qt::ShiftModifier))
    return NavKey::Previous;
  if (mods != Qt::NoModifier) return std::nullopt;
  if (event.key() == Qt::Key_Tab) return NavKey::Next;
  if (inWidget) return std::nullopt;
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      return NavKey::Activate;
    case Qt::Key_Up:
      return NavKey::Up;
    case Qt::Key_Down:
      return NavKey::Down;
    case Qt::Key_PageUp:
      return NavKey::PageUp;
    case Qt::Key_PageDown:
      return NavKey::PageDown;
    case Qt::Key_Home:
      return NavKey::Home;
    case Qt::Key_End:
      return NavKey::End;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool SceneView::HandleKey(const QKeyEvent& event, bool inWidget) {
  if (event.key() != Qt::Key_Escape) {
    const auto key = RingKey(event, inWidget);
    if (!key) return false;
    // Moves repeat while held; a tap is one press.
    if (event.type() == QEvent::KeyPress &&
        !(event.isAutoRepeat() && *key == platform::NavKey::Activate))
      engine_.QueueKey(*key);
    return true;
  }

  if (event.isAutoRepeat()) return true;
  if (event.type() == QEvent::KeyPress) {
    if (!escapeHeld_) {
      escapeHeld_ = true;
      escapeReleaseDue_ = false;
      escapePressFrame_ = engine_.time().frameCount;
      engine_.input().SetHeld(platform::KeyCode::Escape, true);
    }
  } else if (escapeHeld_) {
    escapeHeld_ = false;
    if (engine_.time().frameCount == escapePressFrame_)
      escapeReleaseDue_ = true;
    else
      engine_.input().SetHeld(platform::KeyCode::Escape, false);
  }
  return true;
}

void SceneView::ReleaseEscape() {
  if (!escapeHeld_ && !escapeReleaseDue_) return;
  escapeHeld_ = false;
  escapeReleaseDue_ = false;
  engine_.input().SetHeld(platform::KeyCode::Escape, false);
}

}  // namespace vn::player
