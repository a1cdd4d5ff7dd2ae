/*
 * Works out where shown objects stand: rectangles from the parent down, then the bounds of what is
 * drawn from the children up, all kept in each RectTransform's cache. A subtree whose parent
 * rectangle and stamps are unchanged keeps its last result. For long child lists it also stores
 * edge positions, which ChildrenBetween searches to find the children in a horizontal band;
 * without usable edges that function answers with the whole list.
 */
#include "platform/engine/Layout.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "platform/engine/RectTransform.h"
#include "platform/engine/ScrollRect.h"

namespace vn::platform {

namespace {

Rect Union(const Rect& a, const Rect& b) {
  const float left = std::min(a.x, b.x);
  const float bottom = std::min(a.y, b.y);
  const float right = std::max(a.x + a.width, b.x + b.width);
  const float top = std::max(a.y + a.height, b.y + b.height);
  return Rect{left, bottom, right - left, top - bottom};
}

// `r` scaled about the centre of `about`, as drawing scales an object with everything below it.
Rect ScaledAbout(const Rect& r, const Rect& about, const Vector3& scale) {
  if (scale.x == 1.0f && scale.y == 1.0f) return r;
  const float cx = about.x + about.width / 2.0f;
  const float cy = about.y + about.height / 2.0f;
  const float x0 = cx + (r.x - cx) * scale.x;
  const float x1 = cx + (r.x + r.width - cx) * scale.x;
  const float y0 = cy + (r.y - cy) * scale.y;
  const float y1 = cy + (r.y + r.height - cy) * scale.y;
  // A negative scale swaps the edges: x from 0 to 10 about centre 5 at scale -1 gives x0 = 10 and
  // x1 = 0, so the smaller one is the left edge.
  return Rect{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

}  // namespace

void ResolveLayout(GameObject& object, const Rect& parent, std::uint64_t generation) {
  RectTransform& rt = object.rect();
  LayoutCache& c = rt.layout;
  // A stamp equal to the cached generation counts as seen. The caller should therefore pass a
  // generation already closed, or changes made later in it would be missed.
  if (c.valid && c.parent == parent && c.generation >= object.subtreeChanged()) return;
  const Rect own = rt.Resolve(parent);
  c.valid = true;
  c.generation = generation;
  c.parent = parent;
  c.rect = own;

  const size_t count = object.childCount();
  const bool indexed = count >= kIndexedChildren;
  if (indexed) {
    if (!c.children) c.children = std::make_unique<ChildExtents>();
    c.children->bottoms.resize(count);
    c.children->tops.resize(count);
    c.children->ordered = true;
  } else {
    c.children.reset();
  }
  c.hasContent = false;
  // Infinite edges let the first shown child pass the order test whatever its position.
  float bottom = std::numeric_limits<float>::infinity();
  float top = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < count; ++i) {
    GameObject& child = *object.GetChild(i);
    if (child.activeAndLive()) {
      ResolveLayout(child, own, generation);
      const Rect& b = child.rect().layout.bounds;
      c.content = c.hasContent ? Union(c.content, b) : b;
      c.hasContent = true;
      if (indexed) {
        c.children->ordered = c.children->ordered && b.y <= bottom && b.y + b.height <= top;
        bottom = b.y;
        top = b.y + b.height;
      }
    }
    if (indexed) {
      // A hidden child repeats the edges before it, which keeps indexes equal to child indexes and
      // the arrays sorted.
      c.children->bottoms[i] = bottom;
      c.children->tops[i] = top;
    }
  }
  // A viewport draws its content only inside itself.
  const bool clips = object.HasComponent(ComponentKind::ScrollRect);
  const Rect drawn = c.hasContent && !clips ? Union(own, c.content) : own;
  c.bounds = ScaledAbout(drawn, own, rt.localScale());
}

// Gives a half-open index range. Rows with bottoms 90, 80, 70, 60 and tops 100, 90, 80, 70 in a
// band from 70 to 90 give {1, 3}; rows that only touch the band's edge are left out. The range can
// include hidden children.
std::pair<size_t, size_t> ChildrenBetween(const GameObject& object, float bottom, float top) {
  const LayoutCache& c = object.rect().layout;
  const size_t count = object.childCount();
  // A size mismatch means the child list has changed since the edges were stored.
  if (!c.valid || !c.children || !c.children->ordered || c.children->tops.size() != count)
    return {0, count};
  const std::vector<float>& bottoms = c.children->bottoms;
  const std::vector<float>& tops = c.children->tops;
  // Both edges go down with the position: the children below the band's top come after the
  // children wholly above it, and the children wholly below the band come last.
  const auto first =
      std::partition_point(bottoms.begin(), bottoms.end(), [top](float b) { return b >= top; });
  const auto last =
      std::partition_point(tops.begin(), tops.end(), [bottom](float t) { return t > bottom; });
  const auto from = static_cast<size_t>(first - bottoms.begin());
  const auto to = static_cast<size_t>(last - tops.begin());
  // In a band of no height a flat row can put `to` before `from`; the range is then empty rather
  // than reversed.
  return {from, std::max(from, to)};
}

}  // namespace vn::platform
