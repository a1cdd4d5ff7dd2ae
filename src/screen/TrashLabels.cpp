/*
 * Supplies the undo bar's and trash window's texts, looked up by language and cell name, and fills
 * a name or a number into those that have a marker.
 */
#include "screen/TrashLabels.h"

#include <array>
#include <string_view>

#include "core/Lang.h"

namespace vn {

namespace {

// Their cells in the interface catalogues, in TrashText order.
constexpr std::array<std::string_view, 12> kNames = {
    "trash.note-deleted", "trash.category-deleted",
    "trash.undo",         "trash.not-deleted",
    "trash.title",        "trash.empty",
    "trash.empty-ask",    "trash.is-empty",
    "trash.category",     "trash.minutes",
    "trash.hours",        "trash.days",
};

// Replaces the first marker only; a text without one comes back unchanged.
std::string Replaced(std::string text, std::string_view marker, std::string_view by) {
  const size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), by);
  return text;
}

}  // namespace

const std::string& TrashLabel(int language, TrashText text) {
  return FilledLanguageTable().label(language, kNames[static_cast<size_t>(text)]);
}

std::string CategoryDeletedText(int language, std::string_view name) {
  return Replaced(TrashLabel(language, TrashText::CategoryDeleted), "%s", name);
}

std::string AgeText(int language, std::int64_t seconds) {
  constexpr std::int64_t kHour = 3600, kDay = 24 * kHour;
  if (seconds < 0) seconds = 0;
  // The divisions round down: 3599 seconds give 59 minutes, 3600 give 1 hour, 86399 give 23 hours
  // and 90000 give 1 day.
  if (seconds < kHour)
    return Replaced(TrashLabel(language, TrashText::Minutes), "%d", std::to_string(seconds / 60));
  if (seconds < kDay)
    return Replaced(TrashLabel(language, TrashText::Hours), "%d", std::to_string(seconds / kHour));
  return Replaced(TrashLabel(language, TrashText::Days), "%d", std::to_string(seconds / kDay));
}

}  // namespace vn
