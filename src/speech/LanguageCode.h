#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vn {

// Recognition languages; language number k of the interface uses member k - 1.
enum class LanguageCode : int {
  ru_RU,
  en_GB,
  de_DE,
  fr_FR,
  uk_UK,
  en_US,
  af_ZA,
  ar_SA,
  eu_ES,
  be_BE,
  bg_BG,
  hr_HR,
  cmn_Hans_CN,
  cs_CZ,
  da_DK,
  hi_IN,
  en_AU,
  et_ES,
  fo_FO,
  fi_FI,
  EL,
  HE,
  HU,
  IS,
  ID,
  it_IT,
  ja_JP,
  ko_KR,
  LV,
  LT,
  NO,
  PL,
  PT,
  RO,
  SK,
  SL,
  es_ES,
  SV,
  th_TH,
  TR,
  VI,
  cmn_Hant_TW,
};

inline constexpr int kLanguageCodeCount = 42;

// The member's name ("cmn_Hans_CN").
std::string_view ToString(LanguageCode code);
// The code sent to the service: the name with every "_" turned into "-" ("cmn-Hans-CN").
std::string LanguageTag(LanguageCode code);
// A member by its name or its tag, in any letter case; nullopt for anything else.
std::optional<LanguageCode> ParseLanguageCode(std::string_view text);
// Member `index` (0 to 41); nullopt outside.
std::optional<LanguageCode> LanguageCodeAt(int index);
// The recognition language of interface language `number` (1 to 43): member number - 1, and
// for 43, "Chinese (T)", which has no member of its own, cmn_Hant_TW: Mandarin written in
// traditional characters, the script of that language's interface texts. Nullopt outside 1..43.
std::optional<LanguageCode> RecognitionLanguage(int number);

}  // namespace vn
