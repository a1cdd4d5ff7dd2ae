#include "platform/android/SystemLanguage.h"

#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vn::platform {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// "zh_TW.UTF-8@euro" → {"zh", "tw"}; "zh-Hant-TW" → {"zh", "hant", "tw"}.
std::vector<std::string> Parts(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  std::vector<std::string> parts;
  while (!locale.empty()) {
    const size_t cut = locale.find_first_of("_-");
    parts.push_back(Lower(locale.substr(0, cut)));
    if (cut == std::string_view::npos) break;
    locale.remove_prefix(cut + 1);
  }
  return parts;
}

SystemLanguage ChineseOf(const std::vector<std::string>& parts) {
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (p == "hant" || p == "tw" || p == "hk" || p == "mo")
      return SystemLanguage::ChineseTraditional;
    if (p == "hans" || p == "cn" || p == "sg" || p == "my")
      return SystemLanguage::ChineseSimplified;
  }
  return SystemLanguage::Chinese;
}

}  // namespace

SystemLanguage LanguageOfLocale(std::string_view locale) {
  static constexpr std::array<std::pair<std::string_view, SystemLanguage>, 15> kCodes{{
      {"af", SystemLanguage::Afrikaans},
      {"ar", SystemLanguage::Arabic},
      {"nl", SystemLanguage::Dutch},
      {"en", SystemLanguage::English},
      {"fr", SystemLanguage::French},
      {"de", SystemLanguage::German},
      {"it", SystemLanguage::Italian},
      {"ja", SystemLanguage::Japanese},
      {"ko", SystemLanguage::Korean},
      {"pt", SystemLanguage::Portuguese},
      {"ru", SystemLanguage::Russian},
      {"es", SystemLanguage::Spanish},
      {"th", SystemLanguage::Thai},
      {"tr", SystemLanguage::Turkish},
      {"zh", SystemLanguage::Chinese},
  }};
  const std::vector<std::string> parts = Parts(locale);
  if (parts.empty()) return SystemLanguage::Unknown;
  for (const auto& [code, language] : kCodes)
    if (parts.front() == code)
      return language == SystemLanguage::Chinese ? ChineseOf(parts) : language;
  return SystemLanguage::Unknown;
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
