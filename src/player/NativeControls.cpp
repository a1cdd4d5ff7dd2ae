#include "player/NativeControls.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRegion>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>

#include "platform/engine/Dropdown.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Text.h"
#include "player/ScenePainter.h"

namespace vn::player {

namespace {

// Opens the viewport margins, which Qt keeps protected, so the text can sit where the scene's
// text area is inside the field.
class PlainField : public QPlainTextEdit {
 public:
  using QAbstractScrollArea::setViewportMargins;
  using QAbstractScrollArea::viewportMargins;
  using QPlainTextEdit::QPlainTextEdit;
};

constexpr float kDefaultFontSize = 36.0f;

// A slim rounded handle on a clear track, in the grey of the screen's secondary text, kept off
// the panel's edge and, `corner` pixels from each end, clear of its rounded corners.
QString ThinScrollBar(int corner) {
  return QString(
             "QScrollBar:vertical { background: transparent; width: 10px; margin: %1px 4px %1px 0; "
             "}"
             "QScrollBar::handle:vertical { background: rgba(60, 64, 67, 0.35); border-radius: 3px;"
             " min-height: 24px; }"
             "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
             "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
             " { background: transparent; }")
      .arg(corner);
}

bool IsWithin(const platform::GameObject* object, const platform::GameObject* ancestor) {
  for (; object; object = object->parent())
    if (object == ancestor) return true;
  return false;
}

platform::Text* LabelOf(const platform::GameObject* object) {
  return object ? object->GetComponent<platform::Text>() : nullptr;
}

QMargins Inset(const QRectF& outer, const QRectF* inner) {
  if (!inner) return {};
  auto px = [](qreal v) { return std::max(0, static_cast<int>(std::lround(v))); };
  return QMargins(px(inner->left() - outer.left()), px(inner->top() - outer.top()),
                  px(outer.right() - inner->right()), px(outer.bottom() - inner->bottom()));
}

QFont FontOf(const platform::Text* label, float scale) {
  return label ? LabelFont(label->fontSize, label->bold, scale)
               : LabelFont(kDefaultFontSize, false, scale);
}

void SetIfChanged(QWidget& widget, const QFont& font) {
  if (widget.font() != font) widget.setFont(font);
}

void ApplyColors(QWidget& widget, const platform::Text* label, const platform::Text* hint) {
  QPalette palette = widget.palette();
  const QColor text = label ? ToQColor(label->color) : QColor(32, 33, 36);
  const QColor placeholder = hint ? ToQColor(hint->color) : QColor(128, 128, 128);
  if (palette.color(QPalette::Text) == text &&
      palette.color(QPalette::PlaceholderText) == placeholder &&
      palette.color(QPalette::Base) == Qt::transparent)
    return;
  // The field's own image in the scene is its background.
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::PlaceholderText, placeholder);
  widget.setPalette(palette);
}

std::string TextOf(const QWidget& widget) {
  if (auto* line = qobject_cast<const QLineEdit*>(&widget)) return line->text().toStdString();
  return static_cast<const QPlainTextEdit&>(widget).toPlainText().toStdString();
}

// Sets a widget over its object, cut to the part its viewports show: a native widget is drawn
// over everything the scene draws, so a field half scrolled out must not cover the top bar.
void PlaceWidget(QWidget& widget, const PlacedObject& placed) {
  const QRect geometry = placed.rect.toRect();
  widget.setGeometry(geometry);
  if (!placed.clip || placed.clip->contains(placed.rect)) {
    if (!widget.mask().isEmpty()) widget.clearMask();
    return;
  }
  const QRegion mask(placed.Visible().toRect().translated(-geometry.topLeft()));
  if (widget.mask() != mask) widget.setMask(mask);
}

}  // namespace

NativeControls::NativeControls(QWidget& host, platform::Engine& engine, QObject* keyFilter)
    : host_(host), engine_(engine), keyFilter_(keyFilter) {}

NativeControls::~NativeControls() {
  for (auto& [field, f] : fields_) delete f.widget;
  for (auto& [dropdown, c] : combos_) delete c.widget;
}

QWidget* NativeControls::EditorOf(const platform::InputField* field) const {
  auto it = fields_.find(field);
  return it == fields_.end() ? nullptr : it->second.widget;
}

QComboBox* NativeControls::ComboOf(const platform::Dropdown* dropdown) const {
  auto it = combos_.find(dropdown);
  return it == combos_.end() ? nullptr : it->second.widget;
}

void NativeControls::Sync(const CanvasLayout& layout) {
  hosted_.clear();
  std::unordered_set<const platform::InputField*> shownFields;
  std::unordered_set<const platform::Dropdown*> shownCombos;
  for (const PlacedObject& p : layout.placed()) {
    auto* field = p.object->GetComponent<platform::InputField>();
    auto* dropdown = p.object->GetComponent<platform::Dropdown>();
    if (!field && !dropdown) continue;
    // Under a window drawn over it (a dimmed backdrop, say) the widget steps aside and the
    // painter draws the field's labels beneath the window, as for any other object.
    const bool reachable =
        !p.rect.isEmpty() && IsWithin(layout.CatcherAt(p.rect.center()), p.object);
    if (field) {
      shownFields.insert(field);
      SyncField(*field, p, reachable, layout);
    }
    if (dropdown) {
      shownCombos.insert(dropdown);
      SyncCombo(*dropdown, p, reachable, layout);
    }
  }
  // Objects no longer shown may be gone: their entries are dropped without being looked at.
  for (auto it = fields_.begin(); it != fields_.end();) {
    if (shownFields.count(it->first)) {
      ++it;
      continue;
    }
    delete it->second.widget;
    it = fields_.erase(it);
  }
  for (auto it = combos_.begin(); it != combos_.end();) {
    if (shownCombos.count(it->first)) {
      ++it;
      continue;
    }
    delete it->second.widget;
    it = combos_.erase(it);
  }
}

NativeControls::Field NativeControls::MakeField(platform::InputField& field) {
  Field f;
  f.multiline = field.multiline;
  platform::InputField* target = &field;
  if (field.multiline) {
    auto* edit = new PlainField(&host_);
    edit->setFrameShape(QFrame::NoFrame);
    edit->viewport()->setAutoFillBackground(false);
    edit->document()->setDocumentMargin(0);
    // A long word breaks where it must instead of pushing the text sideways; the text only ever
    // scrolls up and down, by whole lines, under a thin indicator drawn like the rest of the
    // screen.
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A wrapped line still hangs its trailing space past the edge, which would let the wheel or
    // the cursor slide the text sideways by that much: the sideways range stays empty.
    QScrollBar* sideways = edit->horizontalScrollBar();
    QObject::connect(sideways, &QScrollBar::rangeChanged, sideways, [sideways](int, int max) {
      if (max != 0) sideways->setRange(0, 0);
    });
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit->setCenterOnScroll(false);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this, target, edit] {
      if (!applying_) engine_.QueueText(target, edit->toPlainText().toStdString());
    });
    f.widget = edit;
  } else {
    auto* edit = new QLineEdit(&host_);
    edit->setFrame(false);
    // textEdited comes from the user only, never from setText.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this, target](const QString& text) {
      engine_.QueueText(target, text.toStdString());
    });
    f.widget = edit;
  }
  f.widget->installEventFilter(keyFilter_);
  applying_ = true;
  if (auto* line = qobject_cast<QLineEdit*>(f.widget))
    line->setText(QString::fromStdString(field.text()));
  else
    static_cast<QPlainTextEdit*>(f.widget)->setPlainText(QString::fromStdString(field.text()));
  applying_ = false;
  f.showNewest = true;
  f.engineText = field.text();
  return f;
}

void NativeControls::SyncField(platform::InputField& field, const PlacedObject& placed,
                               bool reachable, const CanvasLayout& layout) {
  const QRectF& rect = placed.rect;
  auto it = fields_.find(&field);
  if (it != fields_.end() && it->second.multiline != field.multiline) {
    delete it->second.widget;
    fields_.erase(it);
    it = fields_.end();
  }
  if (it == fields_.end()) it = fields_.emplace(&field, MakeField(field)).first;
  Field& f = it->second;
  QWidget& widget = *f.widget;

  const platform::Text* label = LabelOf(field.textComponent);
  const platform::Text* hint = LabelOf(field.placeholder);
  if (reachable) {
    hosted_.insert(field.textComponent);
    hosted_.insert(field.placeholder);
  } else if (!field.text().empty()) {
    hosted_.insert(field.placeholder);  // the hint shows only while the field is empty
  }

  if (field.text() != f.engineText) {
    if (field.text() != TextOf(widget)) {
      applying_ = true;
      if (auto* line = qobject_cast<QLineEdit*>(&widget))
        line->setText(QString::fromStdString(field.text()));
      else
        static_cast<QPlainTextEdit&>(widget).setPlainText(QString::fromStdString(field.text()));
      applying_ = false;
      f.showNewest = true;
    }
    f.engineText = field.text();
  }

  PlaceWidget(widget, placed);
  SetIfChanged(widget, FontOf(label, layout.scale()));
  // Aligned and laid out by the direction of the text it holds, as the painter does for labels.
  const Qt::LayoutDirection direction =
      QString::fromStdString(field.text()).isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  if (widget.layoutDirection() != direction) widget.setLayoutDirection(direction);
  ApplyColors(widget, label, hint);
  const QMargins margins = Inset(rect, layout.RectOf(field.textComponent));
  const QString placeholder = hint ? QString::fromStdString(hint->text) : QString();
  const Qt::Alignment align =
      label ? LabelAlignment(*label) : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (auto* line = qobject_cast<QLineEdit*>(&widget)) {
    if (line->textMargins() != margins) line->setTextMargins(margins);
    if (line->placeholderText() != placeholder) line->setPlaceholderText(placeholder);
    if (line->alignment() != align) line->setAlignment(align);
    if (line->isReadOnly() == field.interactable) line->setReadOnly(!field.interactable);
  } else {
    auto& edit = static_cast<PlainField&>(widget);
    // The text area is cut to whole lines, so the last line shown is never half a line.
    QMargins whole = margins;
    const int lineHeight =
        std::max(1, static_cast<int>(std::ceil(QFontMetricsF(edit.font()).lineSpacing())));
    const int height =
        static_cast<int>(std::lround(rect.height())) - margins.top() - margins.bottom();
    if (height > lineHeight) whole.setBottom(margins.bottom() + height % lineHeight);
    if (edit.viewportMargins() != whole) edit.setViewportMargins(whole);
    const auto* panel = field.gameObject()->GetComponent<platform::Image>();
    const int corner = std::max(
        2, static_cast<int>(std::lround((panel ? panel->cornerRadius : 0.0f) * layout.scale())));
    const QString barStyle = ThinScrollBar(corner);
    if (edit.verticalScrollBar()->styleSheet() != barStyle)
      edit.verticalScrollBar()->setStyleSheet(barStyle);
    if (edit.placeholderText() != placeholder) edit.setPlaceholderText(placeholder);
    QTextOption option = edit.document()->defaultTextOption();
    const Qt::Alignment horizontal = align & Qt::AlignHorizontal_Mask;
    if (option.alignment() != horizontal) {
      option.setAlignment(horizontal);
      edit.document()->setDefaultTextOption(option);
    }
    if (edit.isReadOnly() == field.interactable) edit.setReadOnly(!field.interactable);
  }
  if (widget.isHidden() == reachable) widget.setVisible(reachable);
  if (field.focusWanted && reachable) {
    widget.setFocus(Qt::OtherFocusReason);
    field.focusWanted = false;
  }
  // A field that follows its end (the transcripts) is read from there: once the field has its
  // place and font after the app changed its text, the cursor goes to the end and the view
  // follows it, so the newest words are never out of sight.
  if (f.showNewest && f.multiline && field.followEnd && reachable) {
    auto& edit = static_cast<QPlainTextEdit&>(widget);
    edit.moveCursor(QTextCursor::End);
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
    f.showNewest = false;
  }
}

NativeControls::Combo NativeControls::MakeCombo(platform::Dropdown& dropdown) {
  Combo c;
  c.widget = new QComboBox(&host_);
  platform::Dropdown* target = &dropdown;
  // activated comes from the user's choice only.
  QObject::connect(c.widget, &QComboBox::activated, c.widget,
                   [this, target](int index) { engine_.QueueSelect(target, index); });
  c.widget->installEventFilter(keyFilter_);
  return c;
}

void NativeControls::SyncCombo(platform::Dropdown& dropdown, const PlacedObject& placed,
                               bool reachable, const CanvasLayout& layout) {
  auto it = combos_.find(&dropdown);
  if (it == combos_.end()) it = combos_.emplace(&dropdown, MakeCombo(dropdown)).first;
  Combo& c = it->second;
  QComboBox& combo = *c.widget;
  if (reachable) hosted_.insert(dropdown.caption);

  if (dropdown.options() != c.options) {
    combo.clear();
    for (const auto& option : dropdown.options()) combo.addItem(QString::fromStdString(option));
    c.options = dropdown.options();
    c.value = -1;
  }
  if (dropdown.value() != c.value) {
    combo.setCurrentIndex(dropdown.options().empty() ? -1 : dropdown.value());
    c.value = dropdown.value();
  }

  PlaceWidget(combo, placed);
  SetIfChanged(combo, FontOf(LabelOf(dropdown.caption), layout.scale()));
  if (combo.isEnabled() != dropdown.interactable) combo.setEnabled(dropdown.interactable);
  if (combo.isHidden() == reachable) combo.setVisible(reachable);
}

}  // namespace vn::player
