#include "platform/engine/FocusRing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/engine/Button.h"
#include "platform/engine/Dropdown.h"
#include "platform/engine/Engine.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Layout.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ScrollRect.h"

namespace vn::platform {

namespace {

// Room the window keeps below a list's last row when it is scrolled to its end (canvas units).
constexpr float kEndMargin = 28.0f;
// Half a canvas unit: a backdrop laid out on the canvas edges still covers it.
constexpr float kSlack = 0.5f;
// Controls out of reach that get the focus back, newest last; enough for windows over windows.
constexpr size_t kRemembered = 8;

bool CatchesPresses(const GameObject& o) {
  return o.HasComponent(ComponentKind::Image) || o.HasComponent(ComponentKind::Button) ||
         o.HasComponent(ComponentKind::InputField) || o.HasComponent(ComponentKind::Dropdown);
}

bool Focusable(const GameObject& o) {
  if (const auto* button = o.GetComponent<Button>()) return button->interactable;
  if (const auto* field = o.GetComponent<InputField>()) return field->interactable;
  if (const auto* dropdown = o.GetComponent<Dropdown>()) return dropdown->interactable;
  return false;
}

bool Covers(const Rect& r, float width, float height) {
  return r.x <= kSlack && r.y <= kSlack && r.x + r.width >= width - kSlack &&
         r.y + r.height >= height - kSlack;
}

bool Inside(const GameObject& ancestor, const GameObject* o) {
  for (; o; o = o->parent())
    if (o == &ancestor) return true;
  return false;
}

float Top(const Rect& r) {
  return r.y + r.height;
}
float MiddleY(const Rect& r) {
  return r.y + r.height / 2.0f;
}
float MiddleX(const Rect& r) {
  return r.x + r.width / 2.0f;
}

// Groups rectangles into lines, top to bottom; within a line by x, mirrored when asked.
// Two rectangles share a line when the middle of one lies within the height of the other.
std::vector<std::vector<size_t>> Lines(const std::vector<Rect>& rects, bool rightToLeft) {
  std::vector<size_t> byTop(rects.size());
  for (size_t i = 0; i < byTop.size(); ++i) byTop[i] = i;
  std::stable_sort(byTop.begin(), byTop.end(),
                   [&](size_t a, size_t b) { return Top(rects[a]) > Top(rects[b]); });
  std::vector<std::vector<size_t>> lines;
  for (size_t i : byTop) {
    if (!lines.empty()) {
      const Rect& first = rects[lines.back().front()];
      const Rect& r = rects[i];
      const bool shared = (MiddleY(r) >= first.y && MiddleY(r) <= Top(first)) ||
                          (MiddleY(first) >= r.y && MiddleY(first) <= Top(r));
      if (shared) {
        lines.back().push_back(i);
        continue;
      }
    }
    lines.push_back({i});
  }
  for (auto& line : lines)
    std::stable_sort(line.begin(), line.end(), [&](size_t a, size_t b) {
      return rightToLeft ? MiddleX(rects[a]) > MiddleX(rects[b])
                         : MiddleX(rects[a]) < MiddleX(rects[b]);
    });
  return lines;
}

}  // namespace

std::string FocusRing::PathOf(const GameObject& object) {
  std::string path = object.name();
  for (const GameObject* o = object.parent(); o; o = o->parent()) path = o->name() + "/" + path;
  return path;
}

std::vector<GameObject*> FocusRing::Layers() const {
  std::vector<GameObject*> layers;
  Entries(&layers);
  return layers;
}

std::vector<FocusRing::Entry> FocusRing::Entries(std::vector<GameObject*>* layers) const {
  const float width = static_cast<float>(engine_.screen().width);
  const float height = static_cast<float>(engine_.screen().height);
  const Rect whole{0.0f, 0.0f, width, height};
  const std::uint64_t generation = CloseGeneration();
  const std::vector<GameObject*> roots = engine_.Roots();
  for (GameObject* root : roots)
    if (root->activeAndLive()) ResolveLayout(*root, whole, generation);

  std::vector<Entry> all;
  const GameObject* window = nullptr;
  std::vector<GameObject*> viewports;
  auto visit = [&](auto& self, GameObject& o) -> void {
    if (!o.activeAndLive()) return;
    const Rect& r = o.rect().layout.rect;
    if (CatchesPresses(o) && Covers(r, width, height)) {
      window = &o;
      if (layers) layers->push_back(&o);
    }
    if (Focusable(o) && r.width > 0.0f && r.height > 0.0f)
      all.push_back({&o, r, viewports.empty() ? nullptr : viewports.back()});
    const bool viewport = o.HasComponent(ComponentKind::ScrollRect);
    if (viewport) viewports.push_back(&o);
    for (const auto& child : o.children()) self(self, *child);
    if (viewport) viewports.pop_back();
  };
  for (GameObject* root : roots) visit(visit, *root);
  if (!window) return all;
  std::vector<Entry> reachable;
  for (const Entry& e : all)
    if (Inside(*window, e.control)) reachable.push_back(e);
  return reachable;
}

namespace {

struct Item {
  Rect rect;
  std::vector<size_t> members;  // indexes into the entries
};

}  // namespace

std::vector<GameObject*> FocusRing::Order() const {
  std::vector<GameObject*> order;
  const std::vector<Entry> entries = Entries();
  for (const auto& line : LinesOf(entries))
    for (size_t i : line) order.push_back(entries[i].control);
  return order;
}

std::vector<std::vector<size_t>> FocusRing::LinesOf(const std::vector<Entry>& entries) const {
  const bool rtl = rightToLeft_ && rightToLeft_();
  // A viewport stands as one item where it is; its controls are ordered among themselves.
  std::vector<Item> items;
  std::vector<GameObject*> viewportOf;
  for (size_t i = 0; i < entries.size(); ++i) {
    GameObject* viewport = entries[i].viewport;
    if (viewport) {
      auto it = std::find(viewportOf.begin(), viewportOf.end(), viewport);
      if (it != viewportOf.end()) {
        items[static_cast<size_t>(it - viewportOf.begin())].members.push_back(i);
        continue;
      }
      viewportOf.push_back(viewport);
      items.push_back({viewport->rect().layout.rect, {i}});
      continue;
    }
    viewportOf.push_back(nullptr);
    items.push_back({entries[i].rect, {i}});
  }
  std::vector<Rect> itemRects;
  for (const Item& item : items) itemRects.push_back(item.rect);
  std::vector<std::vector<size_t>> lines;
  for (const auto& line : Lines(itemRects, rtl)) {
    std::vector<size_t> current;
    for (size_t itemIndex : line) {
      const Item& item = items[itemIndex];
      if (!viewportOf[itemIndex]) {
        current.push_back(item.members.front());
        continue;
      }
      // The rows of a list are lines of their own.
      if (!current.empty()) lines.push_back(std::exchange(current, {}));
      std::vector<Rect> rects;
      for (size_t m : item.members) rects.push_back(entries[m].rect);
      for (const auto& inner : Lines(rects, rtl)) {
        lines.emplace_back();
        for (size_t k : inner) lines.back().push_back(item.members[k]);
      }
    }
    if (!current.empty()) lines.push_back(std::move(current));
  }
  return lines;
}

GameObject* FocusRing::AtPath(const std::string& path) const {
  if (path.empty()) return nullptr;
  // Not through the engine's lookups: those would make a long list's row for the path.
  const size_t slash = path.find('/');
  const std::string rootName = path.substr(0, slash);
  for (GameObject* root : engine_.Roots()) {
    if (root->name() != rootName || root->destroyPending()) continue;
    if (slash == std::string::npos) return root;
    if (GameObject* found = root->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

GameObject* FocusRing::focused() const {
  // Nothing was ever focused (no keyboard use): no need to lay anything out.
  if (focusedPath_.empty() && behind_.empty()) return nullptr;
  const std::vector<Entry> entries = Entries();
  auto reachable = [&entries](const GameObject* control) {
    return control && std::any_of(entries.begin(), entries.end(),
                                  [control](const Entry& e) { return e.control == control; });
  };
  // Drawn again over the same entry: the same path, a new object.
  GameObject* control = focused_.get();
  if (!control) control = AtPath(focusedPath_);
  if (reachable(control)) return control;
  // Gone with a window that closed: the focus is back where it was before the window opened.
  for (auto it = behind_.rbegin(); it != behind_.rend(); ++it)
    if (GameObject* before = AtPath(*it); reachable(before)) return before;
  return nullptr;
}

bool FocusRing::Focus(GameObject* control) {
  if (!control) {
    Set(nullptr);
    return true;
  }
  for (const Entry& e : Entries())
    if (e.control == control) {
      Set(control);
      ScrollIntoView(e);
      return true;
    }
  return false;
}

void FocusRing::Set(GameObject* control) {
  const std::string path = control ? PathOf(*control) : std::string();
  if (control != focused_.get() || path != focusedPath_) ++moves_;
  // What had the focus and is out of reach now (under a window, or in a panel that went) gets
  // it back once it is reachable again and nothing else has it.
  if (GameObject* now = focused(); now && PathOf(*now) != focusedPath_) {
    std::erase(behind_, PathOf(*now));
    focusedPath_ = PathOf(*now);
  } else if (!focusedPath_.empty() && !now && focusedPath_ != path) {
    std::erase(behind_, focusedPath_);
    behind_.push_back(focusedPath_);
    if (behind_.size() > kRemembered) behind_.erase(behind_.begin());
  }
  std::erase(behind_, path);
  focused_ = control;
  focusedPath_ = path;
  // A text field focused from the keyboard takes the typing (the window gives it its keyboard).
  if (control)
    if (auto* field = control->GetComponent<InputField>()) field->focusWanted = true;
}

void FocusRing::BindShortcut(NavKey key, std::string control, std::function<void()> fallback) {
  shortcuts_[key] = {std::move(control), std::move(fallback)};
}

void FocusRing::Press(NavKey key, const std::function<void(GameObject&)>& tap) {
  switch (key) {
    case NavKey::Next:
    case NavKey::Previous: {
      const std::vector<GameObject*> order = Order();
      if (order.empty()) return;
      const auto at = std::find(order.begin(), order.end(), focused());
      const auto n = static_cast<std::ptrdiff_t>(order.size());
      std::ptrdiff_t index = 0;
      if (at == order.end())
        index = key == NavKey::Next ? 0 : n - 1;
      else
        index = ((at - order.begin()) + (key == NavKey::Next ? 1 : n - 1)) % n;
      Focus(order[static_cast<size_t>(index)]);
      return;
    }
    case NavKey::Activate:
      if (GameObject* control = focused())
        if (control->GetComponent<Button>()) tap(*control);
      return;
    case NavKey::Up:
    case NavKey::Down:
      MoveLine(Entries(), key == NavKey::Down ? 1 : -1, false);
      return;
    case NavKey::Home:
    case NavKey::End:
      MoveLine(Entries(), key == NavKey::End ? 1 : -1, true);
      return;
    case NavKey::PageUp:
    case NavKey::PageDown:
      Page(Entries(), key == NavKey::PageDown ? 1 : -1);
      return;
    case NavKey::New:
    case NavKey::Find:
    case NavKey::Quit: {
      auto it = shortcuts_.find(key);
      if (it == shortcuts_.end()) return;
      for (GameObject* control : it->second.control.empty() ? std::vector<GameObject*>{} : Order())
        if (control->name() == it->second.control && control->GetComponent<Button>()) {
          Focus(control);
          tap(*control);
          return;
        }
      if (it->second.fallback) it->second.fallback();
      return;
    }
  }
}

namespace {

// With nothing focused, Down starts at a list's first row and Up at its last.
int FirstLineOf(const std::vector<FocusRing::Entry>& entries,
                const std::vector<std::vector<size_t>>& lines, const GameObject* viewport,
                int direction, int last) {
  const int n = static_cast<int>(lines.size());
  for (int i = 0; i < n; ++i) {
    const int l = direction > 0 ? i : n - 1 - i;
    if (entries[lines[static_cast<size_t>(l)].front()].viewport == viewport) return l;
  }
  return direction > 0 ? 0 : last;
}

}  // namespace

void FocusRing::MoveLine(const std::vector<Entry>& entries, int direction, bool toEnd) {
  if (entries.empty()) return;
  GameObject* current = focused();
  const Entry* at = nullptr;
  for (const Entry& e : entries)
    if (e.control == current) at = &e;
  // Nothing focused: the first list there is, else everything.
  GameObject* viewport = at ? at->viewport : nullptr;
  if (!at)
    for (const Entry& e : entries)
      if (e.viewport) {
        viewport = e.viewport;
        break;
      }
  // Up and Down go through every line in reading order; Home and End stay in the list.
  std::vector<size_t> members;
  std::vector<Rect> rects;
  for (size_t i = 0; i < entries.size(); ++i)
    if (!toEnd || entries[i].viewport == viewport) {
      members.push_back(i);
      rects.push_back(entries[i].rect);
    }
  std::vector<std::vector<size_t>> lines;
  if (toEnd) {
    lines = Lines(rects, rightToLeft_ && rightToLeft_());
  } else {
    lines = LinesOf(entries);  // indexes into the entries, as `members` is every one of them
  }
  if (lines.empty()) return;
  int line = -1;
  for (size_t l = 0; l < lines.size(); ++l)
    for (size_t k : lines[l])
      if (&entries[members[k]] == at) line = static_cast<int>(l);
  int target = 0;
  const int last = static_cast<int>(lines.size()) - 1;
  if (toEnd)
    target = direction > 0 ? last : 0;
  else if (line < 0)
    target = FirstLineOf(entries, lines, viewport, direction, last);
  else
    target = std::clamp(line + direction, 0, last);
  if (toEnd) {
    if (auto* scroll = viewport ? viewport->GetComponent<ScrollRect>() : nullptr) {
      const LayoutCache& c = viewport->rect().layout;
      scroll->offset = direction > 0 && c.hasContent
                           ? std::max(0.0f, c.rect.y - c.content.y + kEndMargin)
                           : 0.0f;
    }
  }
  // The same column as far as it goes: the control nearest across.
  const float x = at ? MiddleX(at->rect) : -std::numeric_limits<float>::infinity();
  const Entry* best = nullptr;
  for (size_t k : lines[static_cast<size_t>(target)]) {
    const Entry& e = entries[members[k]];
    if (!best || std::abs(MiddleX(e.rect) - x) < std::abs(MiddleX(best->rect) - x)) best = &e;
  }
  if (!at) best = &entries[members[lines[static_cast<size_t>(target)].front()]];
  Set(best->control);
  ScrollIntoView(*best);
}

void FocusRing::Page(const std::vector<Entry>& entries, int direction) {
  GameObject* current = focused();
  GameObject* viewport = nullptr;
  for (const Entry& e : entries)
    if (e.control == current) viewport = e.viewport;
  if (!viewport)
    for (const Entry& e : entries)
      if (e.viewport) {
        viewport = e.viewport;
        break;
      }
  auto* scroll = viewport ? viewport->GetComponent<ScrollRect>() : nullptr;
  if (!scroll) return;
  const LayoutCache& c = viewport->rect().layout;
  const float end = c.hasContent ? std::max(0.0f, c.rect.y - c.content.y + kEndMargin) : 0.0f;
  const float offset = std::isfinite(scroll->offset) ? scroll->offset : 0.0f;
  scroll->offset = std::clamp(offset + static_cast<float>(direction) * c.rect.height, 0.0f, end);
  // The focus goes to the first row now wholly in view, in the column it was in.
  const Entry* at = nullptr;
  for (const Entry& e : entries)
    if (e.control == current) at = &e;
  const float x = at ? MiddleX(at->rect) : 0.0f;
  const Entry* best = nullptr;
  for (const Entry& e : entries) {
    if (e.viewport != viewport) continue;
    const float bottom = e.rect.y + scroll->offset;
    if (bottom < c.rect.y || Top(e.rect) + scroll->offset > Top(c.rect)) continue;
    if (!best || Top(e.rect) > Top(best->rect) + kSlack ||
        (std::abs(Top(e.rect) - Top(best->rect)) <= kSlack && at &&
         std::abs(MiddleX(e.rect) - x) < std::abs(MiddleX(best->rect) - x)))
      best = &e;
  }
  if (best) Set(best->control);
}

void FocusRing::ScrollIntoView(const Entry& entry) {
  if (!entry.viewport) return;
  auto* scroll = entry.viewport->GetComponent<ScrollRect>();
  if (!scroll) return;
  const Rect& view = entry.viewport->rect().layout.rect;
  float offset = std::isfinite(scroll->offset) ? scroll->offset : 0.0f;
  // Drawn at y + offset: a row below the view moves up to its bottom edge, one above it down to
  // its top edge (the top wins for a row taller than the view).
  if (entry.rect.y + offset < view.y) offset = view.y - entry.rect.y;
  if (Top(entry.rect) + offset > Top(view)) offset = Top(view) - Top(entry.rect);
  scroll->offset = std::max(0.0f, offset);
}

}  // namespace vn::platform
