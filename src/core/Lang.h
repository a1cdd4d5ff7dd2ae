#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vn {

// Language numbers: 1 to 43; 0 means not chosen yet.
inline constexpr int kLanguageCount = 43;
// English (United Kingdom): the interface of every language without texts of its own.
inline constexpr int kFallbackLanguage = 2;

// A value "LANGUAGE" or "LANGUAGE_TRUE" may hold: 0 (not chosen) to 43.
constexpr bool IsLanguageNumber(int value) {
  return value >= 0 && value <= kLanguageCount;
}

// Group 2 items of the app's own labels: the settings window's, the recognizer line's parts
// (the service's address follows kSpeechServiceAt) and the desktop share sheet's.
namespace own_label {
inline constexpr int kInformation = 19;
inline constexpr int kTotalRequests = 20;
inline constexpr int kOfflineNotRunning = 21;
inline constexpr int kOfflineOnDevice = 22;
inline constexpr int kSpeechServiceAt = 23;
inline constexpr int kCopy = 24;
inline constexpr int kSaveAsText = 25;
inline constexpr int kEmail = 26;
inline constexpr int kShare = 27;
inline constexpr int kSaveDialogTitle = 28;
inline constexpr int kTextFiles = 29;
inline constexpr int kCouldNotSave = 30;
inline constexpr int kNoMailProgram = 31;
}  // namespace own_label

// The interface string table: 50 x 50 x 50 texts indexed [language, group, item].
// Only filled cells are stored (a few hundred of the 125,000).
struct Lang {
  static constexpr int kSize = 50;

  // The text shown for a cell: the language's own, or English (United Kingdom)'s where the
  // language has none, so no label is left blank. Empty only where language 2 has no text
  // either, or for a group or item outside 0..49.
  const std::string& w(int language, int group, int item) const {
    const std::string& text = own(language, group, item);
    return text.empty() ? own(kFallbackLanguage, group, item) : text;
  }
  // The language's own text of the cell, empty where it has none (or any index is outside 0..49).
  const std::string& own(int language, int group, int item) const {
    if (!InRange(language, group, item)) return Empty();
    auto it = cells_.find(Index(language, group, item));
    return it == cells_.end() ? Empty() : it->second;
  }
  // Whether the language has interface texts of its own: its main title (1,0) is filled.
  bool translated(int language) const { return !own(language, 1, 0).empty(); }
  void Set(int language, int group, int item, std::string text) {
    if (InRange(language, group, item)) cells_[Index(language, group, item)] = std::move(text);
  }
  size_t filledCells() const { return cells_.size(); }

  // A label of the app's own bars and buttons, by name ("search.placeholder"): the language's
  // text, else English (United Kingdom)'s; empty for a name neither has.
  const std::string& label(int language, std::string_view name) const {
    auto it = labels_.find(name);
    if (it == labels_.end()) return Empty();
    auto text = it->second.find(language);
    if (text == it->second.end()) text = it->second.find(kFallbackLanguage);
    return text == it->second.end() ? Empty() : text->second;
  }
  void SetLabel(int language, const std::string& name, std::string text) {
    auto it = labels_.find(name);
    if (it == labels_.end()) it = labels_.emplace(name, std::map<int, std::string>()).first;
    it->second[language] = std::move(text);
  }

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
  std::map<std::string, std::map<int, std::string>, std::less<>> labels_;
};

// The 43 language display names, in language-number order (number = position + 1).
const std::array<std::string_view, 43>& LanguageDisplayNames();

// Writes every filled cell and label of the table from the built-in catalogues
// (core/LanguageCatalogue.h).
void FillLanguageTable(Lang& table);

// The table of the built-in catalogues, filled once for the process: the labels of the bars and
// buttons that are read by language alone (SearchLabel, TrashLabel and the like).
const Lang& FilledLanguageTable();

// The language preselected for a system locale ("en_US.UTF-8", "zh-Hant"): the one of that
// language and region, else the first of that language (and script, for Chinese), else English
// (United Kingdom), which "C" and "POSIX" are too.
int LanguageForLocale(std::string_view locale);

// Whether the interface of the language reads right to left, so rows lay out mirrored. Only a
// language with texts of its own: one shown in English reads left to right.
bool IsRightToLeft(int language);

}  // namespace vn
