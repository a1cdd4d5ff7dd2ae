#include "screen/ListWindow.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ScrollRect.h"
#include "screen/ListRows.h"
#include "screen/RowName.h"

namespace vn {

namespace {

using platform::GameObject;

// Lookups may pin this many rows beyond the window; the oldest goes first.
constexpr size_t kMaxPinned = 64;
// Rows kept above and below the viewport's at the least.
constexpr int kMinMargin = 4;

const GameObject* ViewportAbove(const GameObject& object) {
  for (const GameObject* o = &object; o; o = o->parent())
    if (o->GetComponent<platform::ScrollRect>()) return o;
  return nullptr;
}

bool Resolved(const GameObject& object) {
  const platform::LayoutCache& c = object.rect().layout;
  return c.valid && c.rect.height > 0.0f;
}

float Top(const platform::Rect& r) {
  return r.y + r.height;
}

}  // namespace

float RowGeometry::TopOf(int index) const {
  // Computed for each row, not summed row by row, so that a far row sits where the rows before
  // it would put it.
  const double i = index;
  return static_cast<float>(static_cast<double>(templateBottom) - i * gap - (i - 1.0) * height);
}

ListWindow::ListWindow(platform::Engine& engine, Fill fill, RowParts parts)
    : engine_(engine), fill_(std::move(fill)), parts_(std::move(parts)) {
  engine_.AddRowSource(*this);
}

ListWindow::~ListWindow() {
  engine_.RemoveRowSource(*this);
}

GameObject* ListWindow::RowParent() const {
  GameObject* row = template_.get();
  return row ? row->parent() : nullptr;
}

GameObject* ListWindow::RowOf(int index) const {
  auto it = rows_.find(index);
  return it == rows_.end() ? nullptr : it->second.get();
}

void ListWindow::Draw(GameObject& templateRow, int count, const RowGeometry& geometry) {
  template_ = &templateRow;
  templateName_ = templateRow.name();
  count_ = std::max(count, 0);
  geometry_ = geometry;
  pinned_.clear();
  window_ = WithMargin(Needed());
  Arrange(true);
}

ListWindow::Range ListWindow::Needed() const {
  const GameObject* row = template_.get();
  const GameObject* parent = row ? row->parent() : nullptr;
  if (!parent || count_ < 2) return {};
  const Range all{1, count_ - 1};

  // The viewport's height and scroll offset, and how far the parent's top sits below the
  // viewport's top, in canvas units. Before the window has laid the list out (and headless,
  // where nothing lays it out), the screen's height stands for the viewport's, which it is never
  // shorter than, and the parent's own height for its anchored one.
  const GameObject* viewport = ViewportAbove(*parent);
  const auto* scroll = viewport ? viewport->GetComponent<platform::ScrollRect>() : nullptr;
  const double offset =
      scroll && std::isfinite(scroll->offset) ? std::max(0.0f, scroll->offset) : 0.0;
  const bool viewportLaidOut = viewport && Resolved(*viewport);
  const double view = viewportLaidOut ? viewport->rect().layout.rect.height
                                      : static_cast<double>(engine_.screen().height);
  double parentHeight = view;
  double below = 0.0;
  const platform::RectTransform& p = parent->rect();
  if (Resolved(*parent)) {
    parentHeight = p.layout.rect.height;
    if (viewportLaidOut) below = Top(viewport->rect().layout.rect) - Top(p.layout.rect);
  } else if (p.anchorMin().y == p.anchorMax().y && p.offsetMax().y > p.offsetMin().y) {
    parentHeight = p.offsetMax().y - p.offsetMin().y;
  }

  // Row i ≥ 1 starts firstTop + (i − 1)·pitch below the parent's top and is rowHeight tall.
  const double pitch = (static_cast<double>(geometry_.height) + geometry_.gap) * parentHeight;
  const double rowHeight = static_cast<double>(geometry_.height) * parentHeight;
  const double firstTop = (1.0 - geometry_.TopOf(1)) * parentHeight;
  if (!std::isfinite(pitch) || pitch < 1e-3 || !std::isfinite(firstTop) || !std::isfinite(view))
    return all;
  const double from = offset - below;
  const double to = from + view;
  auto clamp = [&](double i) {
    return static_cast<int>(
        std::clamp(i, static_cast<double>(all.first), static_cast<double>(all.last)));
  };
  return {clamp(std::floor((from - firstTop - rowHeight) / pitch) + 1.0),
          clamp(std::floor((to - firstTop) / pitch) + 2.0)};
}

ListWindow::Range ListWindow::WithMargin(const Range& needed) const {
  if (needed.last < needed.first) return needed;
  const int margin = std::max(kMinMargin, (needed.last - needed.first + 1) / 2);
  return {std::max(1, needed.first - margin), std::min(count_ - 1, needed.last + margin)};
}

bool ListWindow::FollowViewport() {
  if (!template_.get() || count_ < 2) return false;
  const Range needed = Needed();
  if (window_.Holds(needed)) return false;
  window_ = WithMargin(needed);
  return Arrange(false);
}

bool ListWindow::Arrange(bool redraw) {
  GameObject* original = template_.get();
  GameObject* parent = original ? original->parent() : nullptr;
  if (!parent) {
    rows_.clear();
    return false;
  }
  std::set<int> wanted;
  if (count_ >= 2) {
    for (int i = std::max(window_.first, 1); i <= std::min(window_.last, count_ - 1); ++i)
      wanted.insert(i);
    for (int i : pinned_)
      if (i >= 1 && i < count_) wanted.insert(i);
    wanted.insert(count_ - 1);
  }

  // Rows that keep their entry stay; every other row is free to take another entry or go.
  std::map<int, platform::Handle<GameObject>> kept;
  std::set<const GameObject*> claimed{original};
  std::vector<GameObject*> spare;
  for (const auto& [index, handle] : rows_) {
    GameObject* row = handle.get();
    if (!row || row->parent() != parent || row->destroyPending()) continue;
    claimed.insert(row);
    if (!redraw && wanted.count(index))
      kept.emplace(index, handle);
    else
      spare.push_back(row);
  }
  // Any other row (one an earlier screen or the scene left) is spare as well.
  for (const auto& child : parent->children())
    if (!child->destroyPending() && !claimed.count(child.get())) spare.push_back(child.get());

  bool changed = false;
  for (int index : wanted) {
    if (kept.count(index)) continue;
    GameObject* row = nullptr;
    while (!row && !spare.empty()) {
      GameObject* candidate = spare.back();
      spare.pop_back();
      if (engine_.Reinstantiate(*original, *candidate)) {
        row = candidate;
      } else {
        candidate->SetActive(false);
        engine_.Destroy(candidate);
      }
    }
    if (!row) row = engine_.Instantiate(*original, parent);
    DrawRow(*row, index);
    kept.emplace(index, row);
    changed = true;
  }
  for (GameObject* row : spare) {
    // Hidden at once: the destroy itself waits for the end of the frame.
    row->SetActive(false);
    engine_.Destroy(row);
    changed = true;
  }
  rows_ = std::move(kept);

  parent->SortChildren([original](const GameObject& a, const GameObject& b) {
    auto rank = [original](const GameObject& o) {
      if (&o == original) return -1;
      if (o.destroyPending()) return INT_MAX;
      const int index = RowIndex(o.name());
      return index < 0 ? INT_MAX : index;
    };
    return rank(a) < rank(b);
  });
  return changed;
}

void ListWindow::DrawRow(GameObject& row, int index) {
  platform::RectTransform& rect = row.rect();
  rect.SetLocalScale({1.0f, 1.0f, 1.0f});
  rect.SetLocalPosition({0.0f, 0.0f, 0.0f});
  rect.SetAnchorMax({geometry_.xmax, geometry_.TopOf(index)});
  rect.SetAnchorMin({geometry_.xmin, geometry_.BottomOf(index)});
  rect.SetSizeWithCurrentAnchors(platform::RectTransform::Axis::Horizontal, 0.0f);
  rect.SetOffsetMin({0.0f, 0.0f});
  rect.SetOffsetMax({0.0f, 0.0f});
  if (fill_) fill_(row, index);
  NameRow(row, index, templateName_, parts_);
}

GameObject* ListWindow::MakeNamed(std::string_view name, bool hiddenToo) {
  GameObject* parent = RowParent();
  if (!parent || parent->destroyPending() || (!hiddenToo && !parent->activeInHierarchy()))
    return nullptr;
  const int index = RowIndex(name);
  if (index < 1 || index >= count_) return nullptr;
  const std::string prefix = RowName(index);
  if (name.substr(0, prefix.size()) != prefix) return nullptr;
  const std::string_view rest = name.substr(prefix.size());
  const bool wholeRow = rest == templateName_;
  if (!wholeRow && !IsRowPart(rest, parts_)) return nullptr;

  GameObject* row = RowOf(index);
  if (!row || row->destroyPending()) {
    pinned_.push_back(index);
    if (pinned_.size() > kMaxPinned) pinned_.pop_front();
    Arrange(false);
    row = RowOf(index);
  }
  if (!row || wholeRow) return row;
  for (const auto& part : row->children())
    if (part->name() == name) return part.get();
  return nullptr;
}

}  // namespace vn
