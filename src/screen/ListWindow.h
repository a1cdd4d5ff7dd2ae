#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/Handle.h"
#include "platform/engine/RowSource.h"
#include "screen/ListRows.h"

namespace vn::platform {
class Engine;
class GameObject;
}  // namespace vn::platform

namespace vn {

// Where a list's rows go, as fractions of the rows' parent: the template's horizontal anchors,
// its lower anchor and height, and the gap between rows. Row i ≥ 1 lies `gap` below row i − 1,
// as tall as the template.
struct RowGeometry {
  float xmin = 0.0f;
  float xmax = 0.0f;
  float templateBottom = 0.0f;
  float height = 0.0f;
  float gap = 0.0f;

  float TopOf(int index) const;
  float BottomOf(int index) const { return TopOf(index) - height; }
};

// The rows of one list, made only where they are needed: the rows around what the list's
// viewport shows (the rows on screen and about half as many again above and below), the last
// entry's (so that the content reaches as far as the whole list would, and scrolls as far), and
// up to a few dozen made because a lookup by name addressed them. The template row, the parent's
// first child, shows entry 0 and stays. A list of 100,000 entries thus holds a few dozen rows.
//
// A row that starts showing another entry is made a fresh copy of the template where it stands
// (Engine::Reinstantiate: new ids, so nothing that pointed at its earlier entry reaches it); a
// row that keeps its entry while the list scrolls is left as it is. Rows stay in the order of
// their entries, so the window finds those inside the viewport by halving.
class ListWindow final : public platform::RowSource {
 public:
  // Shows entry `index` on a fresh copy of the template (label, colour); called before the row
  // is named for its entry, so its parts still carry the template's names.
  using Fill = std::function<void(platform::GameObject& row, int index)>;

  // `parts` names the parts of each row, by child position.
  ListWindow(platform::Engine& engine, Fill fill, RowParts parts = ListRowParts());
  ~ListWindow() override;
  ListWindow(const ListWindow&) = delete;
  ListWindow& operator=(const ListWindow&) = delete;

  // Draws the list again for `count` entries below `templateRow`, which the caller has drawn as
  // entry 0 (and shown, or hidden for an empty list): every row made from here on is a fresh copy
  // of the template as it is now, and those made for lookups are let go.
  void Draw(platform::GameObject& templateRow, int count, const RowGeometry& geometry);
  int count() const { return count_; }
  // The row of entry `index` ≥ 1 when it is made, else null.
  platform::GameObject* RowOf(int index) const;

  bool FollowViewport() override;
  platform::GameObject* MakeNamed(std::string_view name, bool hiddenToo) override;
  platform::GameObject* RowParent() const override;

 private:
  struct Range {
    int first = 1;
    int last = 0;  // inclusive; empty when last < first
    bool Holds(const Range& other) const { return other.first >= first && other.last <= last; }
  };

  // The entries whose rows reach into the viewport, and the margin kept around them.
  Range Needed() const;
  Range WithMargin(const Range& needed) const;
  // Makes the rows of the window, the pinned entries and the last entry, reusing the rows of
  // entries that leave; with `redraw`, every row is made afresh. True when any row changed.
  bool Arrange(bool redraw);
  void DrawRow(platform::GameObject& row, int index);

  platform::Engine& engine_;
  Fill fill_;
  RowParts parts_;
  platform::Handle<platform::GameObject> template_;
  std::string templateName_;
  int count_ = 0;
  RowGeometry geometry_;
  Range window_;
  std::deque<int> pinned_;  // entries made for lookups, oldest first
  std::map<int, platform::Handle<platform::GameObject>> rows_;
};

}  // namespace vn
