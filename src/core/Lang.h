#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vn {

// The interface string table: 50 x 50 x 50 texts indexed [language, group, item].
// A cell that was never filled reads as the empty text; so does any index outside 0..49.
struct Lang {
  static constexpr int kSize = 50;

  Lang() : cells_(kSize * kSize * kSize) {}

  const std::string& w(int language, int group, int item) const {
    if (!InRange(language, group, item)) return Empty();
    return cells_[Index(language, group, item)];
  }
  void Set(int language, int group, int item, std::string text) {
    if (InRange(language, group, item)) cells_[Index(language, group, item)] = std::move(text);
  }

 private:
  static bool InRange(int l, int g, int i) {
    return l >= 0 && l < kSize && g >= 0 && g < kSize && i >= 0 && i < kSize;
  }
  static size_t Index(int l, int g, int i) {
    return (static_cast<size_t>(l) * kSize + static_cast<size_t>(g)) * kSize +
           static_cast<size_t>(i);
  }
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::vector<std::string> cells_;
};

// The 43 language display names, in language-number order (number = position + 1).
const std::array<std::string_view, 43>& LanguageDisplayNames();

// Writes every filled cell of the table (each exactly once).
void FillLanguageTable(Lang& table);

}  // namespace vn
