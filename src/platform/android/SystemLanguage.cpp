/*
 * Finds the user's locale name in the environment and splits it into language, script and region.
 * Locale picks the variable through the environment function, which the default constructor binds
 * to getenv, and ParseLocale takes the value apart. The letter and digit helpers compare ASCII
 * ranges, so the C library's current locale has no influence on them.
 */
#include "platform/android/SystemLanguage.h"

#include <cstdlib>
#include <utility>

namespace vn::platform {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool AllLetters(std::string_view s) {
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return !s.empty();
}

bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

}  // namespace

LocaleName ParseLocale(std::string_view locale) {
  // The codeset and modifier ("zh_TW.UTF-8@euro") say nothing about the language.
  locale = locale.substr(0, locale.find_first_of(".@"));
  LocaleName name;
  bool first = true;
  // Each round takes the part before the next separator. "zh-Hant-HK" gives "zh" as language, then
  // the four letters "hant" as script, then "hk" as region. A script counts only before a region,
  // a region may be three digits as in "es-419", and parts that fit nothing, empty ones included,
  // are skipped.
  while (!locale.empty()) {
    const size_t cut = locale.find_first_of("_-");
    const std::string_view part = locale.substr(0, cut);
    if (first) {
      if (!AllLetters(part) || part.size() < 2 || part.size() > 3)
        return {};  // "C", "POSIX", or no locale at all
      name.language = Lower(part);
      first = false;
    } else if (name.script.empty() && name.region.empty() && part.size() == 4 && AllLetters(part)) {
      name.script = Lower(part);
    } else if (name.region.empty() &&
               ((part.size() == 2 && AllLetters(part)) || (part.size() == 3 && AllDigits(part)))) {
      name.region = Lower(part);
    }
    if (cut == std::string_view::npos) break;
    locale.remove_prefix(cut + 1);
  }
  return name;
}

SystemLanguageService::SystemLanguageService()
    : SystemLanguageService([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
      }) {}

SystemLanguageService::SystemLanguageService(Environment environment)
    : environment_(std::move(environment)) {}

std::string SystemLanguageService::Locale() const {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (auto value = environment_(name); value && !value->empty()) return *value;
  return {};
}

}  // namespace vn::platform
