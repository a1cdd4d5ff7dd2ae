/*
 * Converts recognition languages between enum members, names, service tags and interface numbers.
 * Names and tags both come from kNames, which is indexed by the member's value, so its order must
 * follow the enum exactly.
 */
#include "speech/LanguageCode.h"

#include <algorithm>
#include <array>

namespace vn {

namespace {

// One name too many fails to compile, but one too few leaves an empty last entry without an error.
constexpr std::array<std::string_view, kLanguageCodeCount> kNames = {
    "ru_RU", "en_GB", "de_DE", "fr_FR",       "uk_UK", "en_US",      "af_ZA", "ar_SA", "eu_ES",
    "be_BE", "bg_BG", "hr_HR", "cmn_Hans_CN", "cs_CZ", "da_DK",      "hi_IN", "en_AU", "et_ES",
    "fo_FO", "fi_FI", "EL",    "HE",          "HU",    "IS",         "ID",    "it_IT", "ja_JP",
    "ko_KR", "LV",    "LT",    "NO",          "PL",    "PT",         "RO",    "SK",    "SL",
    "es_ES", "SV",    "th_TH", "TR",          "VI",    "cmn_Hant_TW"};

// Folds ASCII letters only, whatever the locale, so "en-gb" matches "en_GB".
char Fold(char c) {
  if (c == '-') return '_';
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string_view ToString(LanguageCode code) {
  // A negative value turns into a huge index, so the single comparison below covers both ends.
  const auto index = static_cast<size_t>(code);
  return index < kNames.size() ? kNames[index] : std::string_view();
}

std::string LanguageTag(LanguageCode code) {
  std::string tag(ToString(code));
  std::replace(tag.begin(), tag.end(), '_', '-');
  return tag;
}

std::optional<LanguageCode> ParseLanguageCode(std::string_view text) {
  for (size_t i = 0; i < kNames.size(); ++i) {
    const std::string_view name = kNames[i];
    // The lengths must be compared first, as std::equal reads as many characters of `text` as
    // `name` has.
    if (name.size() == text.size() && std::equal(name.begin(), name.end(), text.begin(),
                                                 [](char a, char b) { return Fold(a) == Fold(b); }))
      return static_cast<LanguageCode>(i);
  }
  return std::nullopt;
}

std::optional<LanguageCode> LanguageCodeAt(int index) {
  if (index < 0 || index >= kLanguageCodeCount) return std::nullopt;
  return static_cast<LanguageCode>(index);
}

std::optional<LanguageCode> RecognitionLanguage(int number) {
  // Number 42 arrives at the same member the ordinary way, as index 41.
  if (number == kLanguageCodeCount + 1) return LanguageCode::cmn_Hant_TW;
  return LanguageCodeAt(number - 1);
}

}  // namespace vn
