#include "core/Lang.h"

#include <string_view>

#include "core/LanguageCatalogue.h"
#include "platform/android/SystemLanguage.h"

namespace vn {

namespace {

// The locale of each language number, in lower case; a language with several codes is listed
// once per code. Chinese is told apart by script: "Chinese" is written in simplified characters,
// "Chinese (T)" in traditional ones; "Chinese (S)" is never preselected over "Chinese".
struct LocaleOf {
  int number;
  std::string_view language;
  std::string_view script;
  std::string_view region;
};

constexpr LocaleOf kLocales[] = {
    {1, "ru", "", "ru"},      {2, "en", "", "gb"},      {3, "de", "", "de"},  {4, "fr", "", "fr"},
    {5, "uk", "", "ua"},      {6, "en", "", "us"},      {7, "af", "", "za"},  {8, "ar", "", "sa"},
    {9, "eu", "", "es"},      {10, "be", "", "by"},     {11, "bg", "", "bg"}, {12, "hr", "", "hr"},
    {13, "zh", "hans", "cn"}, {14, "cs", "", "cz"},     {15, "da", "", "dk"}, {16, "hi", "", "in"},
    {17, "en", "", "au"},     {18, "et", "", "ee"},     {19, "fo", "", "fo"}, {20, "fi", "", "fi"},
    {21, "el", "", "gr"},     {22, "he", "", "il"},     {22, "iw", "", "il"}, {23, "hu", "", "hu"},
    {24, "is", "", "is"},     {25, "id", "", "id"},     {25, "in", "", "id"}, {26, "it", "", "it"},
    {27, "ja", "", "jp"},     {28, "ko", "", "kr"},     {29, "lv", "", "lv"}, {30, "lt", "", "lt"},
    {31, "nb", "", "no"},     {31, "nn", "", "no"},     {31, "no", "", "no"}, {32, "pl", "", "pl"},
    {33, "pt", "", "pt"},     {34, "ro", "", "ro"},     {35, "sk", "", "sk"}, {36, "sl", "", "si"},
    {37, "es", "", "es"},     {38, "sv", "", "se"},     {39, "th", "", "th"}, {40, "tr", "", "tr"},
    {41, "vi", "", "vn"},     {43, "zh", "hant", "tw"},
};

// The script a Chinese locale is written in: the one it names, else the one of its region.
std::string ScriptOf(const platform::LocaleName& locale) {
  if (!locale.script.empty() || locale.language != "zh") return locale.script;
  const std::string& r = locale.region;
  return r == "tw" || r == "hk" || r == "mo" ? "hant" : "hans";
}

}  // namespace

int LanguageForLocale(std::string_view locale) {
  const platform::LocaleName name = platform::ParseLocale(locale);
  const std::string script = ScriptOf(name);
  const auto fits = [&](const LocaleOf& l) {
    return l.language == name.language && (l.script.empty() || l.script == script);
  };
  for (const LocaleOf& l : kLocales)
    if (fits(l) && !name.region.empty() && l.region == name.region) return l.number;
  for (const LocaleOf& l : kLocales)
    if (fits(l) && !l.script.empty()) return l.number;
  for (const LocaleOf& l : kLocales)
    if (fits(l)) return l.number;
  return kFallbackLanguage;
}

bool IsRightToLeft(int language) {
  return language == 8;  // Arabic (Saudi Arabia); Hebrew has no texts of its own
}

const std::array<std::string_view, 43>& LanguageDisplayNames() {
  static constexpr std::array<std::string_view, 43> kNames = {
      "Русский",     "English (United Kingdom)",
      "German",      "French",
      "Ukrainian",   "English (United States)",
      "Afrikaans",   "Arabic (Saudi Arabia)",
      "Basque",      "Belarusian",
      "Bulgarian",   "Croatian",
      "Chinese",     "Czech",
      "Danish",      "Hindi",
      "English",     "Estonian",
      "Faroese",     "Finnish",
      "Greek",       "Hebrew",
      "Hungarian",   "Icelandic",
      "Indonesian",  "Italian",
      "Japanese",    "Korean",
      "Latvian",     "Lithuanian",
      "Norwegian",   "Polish",
      "Portuguese",  "Romanian",
      "Slovak",      "Slovenian",
      "Spanish",     "Swedish",
      "Thai",        "Turkish",
      "Vietnamese",  "Chinese (S)",
      "Chinese (T)",
  };
  return kNames;
}

void FillLanguageTable(Lang& table) {
  FillLanguageTable(table, BuiltinCatalogues());
}

const Lang& FilledLanguageTable() {
  static const Lang table = [] {
    Lang t;
    FillLanguageTable(t);
    return t;
  }();
  return table;
}

}  // namespace vn
