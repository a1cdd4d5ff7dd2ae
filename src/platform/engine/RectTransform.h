#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace vn::platform {

// Where each child of an object with many children reaches (see ChildrenBetween): each child's
// bottom and top edge (of its bounds), in order, and whether both only go down from child to
// child, as in a list; hidden children repeat the edges before them.
struct ChildExtents {
  std::vector<float> bottoms, tops;
  bool ordered = false;
};

// What the last layout pass found for an object (see Layout.h). A copied object starts without.
// Every object of a scene holds one, so what only objects with many children need is held apart.
struct LayoutCache {
  LayoutCache() = default;
  LayoutCache(const LayoutCache&) {}
  LayoutCache& operator=(const LayoutCache&) { return *this; }

  bool valid = false;
  bool hasContent = false;       // see `content`
  std::uint64_t generation = 0;  // the generation of the pass that resolved it
  Rect parent;                   // the parent rectangle it was resolved in
  Rect rect;                     // the object's own rectangle
  // The object's rectangle and what its shown descendants draw outside it (a viewport's content
  // only as far as the viewport reaches), scaled as the object is: in the parent's frame.
  Rect bounds;
  // A viewport: the extent of its shown children, in its own frame; `hasContent` false when none.
  Rect content;
  // Objects with at least kIndexedChildren children only, else null.
  std::unique_ptr<ChildExtents> children;
};

// Rectangle layout by anchors: the anchors are fractions of the parent's rectangle, measured from
// its bottom-left corner; the offsets move the anchored edges by fixed amounts (canvas units).
// Every change goes through a setter, which stamps the object as changed (see GameObject.h), so a
// layout pass lays out again only what moved.
class RectTransform final : public Component {
 public:
  static constexpr ComponentKind kKind = ComponentKind::RectTransform;
  RectTransform() : Component(kKind) {}
  const char* TypeName() const override { return "RectTransform"; }
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<RectTransform>(*this);
  }
  bool AssignFrom(const Component& other) override { return AssignAs(*this, other); }
  void DumpState(nlohmann::json& out) const override;

  const Vector2& anchorMin() const { return anchorMin_; }
  const Vector2& anchorMax() const { return anchorMax_; }
  const Vector2& offsetMin() const { return offsetMin_; }
  const Vector2& offsetMax() const { return offsetMax_; }
  const Vector3& localScale() const { return localScale_; }
  const Vector3& localPosition() const { return localPosition_; }
  void SetAnchorMin(Vector2 v) { Set(anchorMin_, v); }
  void SetAnchorMax(Vector2 v) { Set(anchorMax_, v); }
  void SetOffsetMin(Vector2 v) { Set(offsetMin_, v); }
  void SetOffsetMax(Vector2 v) { Set(offsetMax_, v); }
  void SetLocalScale(Vector3 v) { Set(localScale_, v); }
  void SetLocalPosition(Vector3 v) { Set(localPosition_, v); }

  // This object's rectangle inside a parent rectangle.
  Rect Resolve(const Rect& parent) const;

  enum class Axis { Horizontal, Vertical };
  // Makes the size along an axis relative to the anchors: the offsets of that axis are set so
  // that the rectangle is the anchor span plus `size`, centred on it.
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  mutable LayoutCache layout;

 private:
  template <class T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Changed();
  }
  void Changed();

  Vector2 anchorMin_{0.0f, 0.0f};
  Vector2 anchorMax_{1.0f, 1.0f};
  Vector2 offsetMin_{0.0f, 0.0f};
  Vector2 offsetMax_{0.0f, 0.0f};
  Vector3 localScale_{1.0f, 1.0f, 1.0f};
  Vector3 localPosition_{0.0f, 0.0f, 0.0f};
};

}  // namespace vn::platform
