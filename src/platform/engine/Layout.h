#pragma once

#include <cstdint>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"

namespace vn::platform {

// Resolves the rectangles of `object` and its shown subtree inside `parent` (canvas units) into
// each object's RectTransform::layout. A subtree whose parent rectangle is the same as last time
// and that has no change stamped since the pass that resolved it is kept as it was, so a pass
// after a frame that changed nothing costs one visit per root, and one after a change costs one
// visit per changed object and the path to it. `generation` is the one the caller closed for this
// pass (CloseGeneration). Hidden objects are left as they were; they are resolved when shown.
void ResolveLayout(GameObject& object, const Rect& parent, std::uint64_t generation);

// Objects with at least this many children keep each child's vertical extent for ChildrenBetween.
inline constexpr size_t kIndexedChildren = 16;

// The positions [first, last) of the children of a resolved object whose bounds may reach into
// the band from `bottom` to `top` (the object's own frame, canvas units): found by halving for a
// list whose children go down one after another, else all of them.
std::pair<size_t, size_t> ChildrenBetween(const GameObject& object, float bottom, float top);

}  // namespace vn::platform
