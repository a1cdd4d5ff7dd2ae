#include "screen/ListRows.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "screen/RowName.h"

namespace vn {

namespace {

constexpr std::array<std::string_view, 4> kPartSuffixes = {"Category", "Color", "Edit", "Delete"};

// Rows already marked for destruction are gone as far as the list is concerned.
std::vector<platform::GameObject*> LiveRows(const platform::GameObject& parent) {
  std::vector<platform::GameObject*> rows;
  rows.reserve(parent.childCount());
  for (const auto& child : parent.children())
    if (!child->destroyPending()) rows.push_back(child.get());
  return rows;
}

// Where a row sits: its anchors and offsets.
struct Place {
  platform::Vector2 anchorMin, anchorMax, offsetMin, offsetMax;
};

Place PlaceOf(const platform::GameObject& row) {
  const platform::RectTransform& r = row.rect();
  return {r.anchorMin(), r.anchorMax(), r.offsetMin(), r.offsetMax()};
}

void MoveTo(platform::GameObject& row, const Place& place) {
  platform::RectTransform& r = row.rect();
  r.SetAnchorMin(place.anchorMin);
  r.SetAnchorMax(place.anchorMax);
  r.SetOffsetMin(place.offsetMin);
  r.SetOffsetMax(place.offsetMax);
}

}  // namespace

void NameRowParts(platform::GameObject& row, int index) {
  const std::string prefix = RowName(index);
  for (size_t part = 0; part < kPartSuffixes.size() && part < row.childCount(); ++part)
    row.GetChild(part)->set_name(prefix + std::string(kPartSuffixes[part]));
}

void NameRow(platform::GameObject& row, int index, const std::string& templateName) {
  row.set_name(index == 0 ? templateName : RowName(index) + templateName);
  NameRowParts(row, index);
}

ListDrawing::ListDrawing(platform::Engine& engine, platform::GameObject& templateRow)
    : engine_(engine), template_(templateRow) {
  if (platform::GameObject* parent = templateRow.parent()) {
    rows_ = LiveRows(*parent);
    // Only the rows behind the template are drawn over; any in front of it go.
    auto at = std::find(rows_.begin(), rows_.end(), &templateRow);
    if (at == rows_.end()) {
      for (platform::GameObject* row : rows_) engine.Destroy(row);
      rows_.clear();
    } else {
      for (auto it = rows_.begin(); it != at; ++it) engine.Destroy(*it);
      rows_.erase(rows_.begin(), at + 1);
    }
  }
}

ListDrawing::~ListDrawing() {
  for (size_t i = next_; i < rows_.size(); ++i) engine_.Destroy(rows_[i]);
}

platform::GameObject& ListDrawing::Next() {
  if (next_ < rows_.size()) {
    platform::GameObject* row = rows_[next_];
    if (engine_.Reinstantiate(template_, *row)) {
      ++next_;
      return *row;
    }
    // Replaced from here on: a new copy goes to the end of the list.
    for (size_t i = next_; i < rows_.size(); ++i) engine_.Destroy(rows_[i]);
    rows_.resize(next_);
  }
  return *engine_.Instantiate(template_, template_.parent());
}

platform::GameObject* RemoveDeletedRow(platform::Engine& engine, platform::GameObject& parent,
                                       platform::GameObject* templateRow,
                                       const std::string& templateName, platform::GameObject& row) {
  const std::vector<platform::GameObject*> rows = LiveRows(parent);
  if (rows.size() < 2) {
    if (templateRow) templateRow->SetActive(false);
    return templateRow;
  }
  size_t position = 0;
  while (position < rows.size() && rows[position] != &row) ++position;
  if (position == rows.size()) return templateRow;
  if (position == 0) templateRow = rows[1];
  engine.Destroy(&row);
  // The rows behind move up one entry and one place: the list keeps no hole, and its first place
  // stays at the top, where later drawings start from the template. The former second row becomes
  // entry 0, the template.
  Place previous = PlaceOf(*rows[position]);
  for (size_t p = position + 1; p < rows.size(); ++p) {
    const Place here = PlaceOf(*rows[p]);
    MoveTo(*rows[p], previous);
    previous = here;
    NameRow(*rows[p], static_cast<int>(p - 1), templateName);
  }
  return templateRow;
}

}  // namespace vn
