#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vn {

// The interface string table: 50 x 50 x 50 texts indexed [language, group, item].
// A cell that was never filled reads as the empty text; so does any index outside 0..49.
// Only filled cells are stored (a few hundred of the 125,000).
struct Lang {
  static constexpr int kSize = 50;

  const std::string& w(int language, int group, int item) const {
    if (!InRange(language, group, item)) return Empty();
    auto it = cells_.find(Index(language, group, item));
    return it == cells_.end() ? Empty() : it->second;
  }
  void Set(int language, int group, int item, std::string text) {
    if (InRange(language, group, item)) cells_[Index(language, group, item)] = std::move(text);
  }
  size_t filledCells() const { return cells_.size(); }

 private:
  static bool InRange(int l, int g, int i) {
    return l >= 0 && l < kSize && g >= 0 && g < kSize && i >= 0 && i < kSize;
  }
  static std::uint32_t Index(int l, int g, int i) {
    return (static_cast<std::uint32_t>(l) * kSize + static_cast<std::uint32_t>(g)) * kSize +
           static_cast<std::uint32_t>(i);
  }
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::unordered_map<std::uint32_t, std::string> cells_;
};

// The 43 language display names, in language-number order (number = position + 1).
const std::array<std::string_view, 43>& LanguageDisplayNames();

// Writes every filled cell of the table (each exactly once).
void FillLanguageTable(Lang& table);

}  // namespace vn
