#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vn::platform {

// The device's language as the platform names it. Chinese comes in three: a locale that says
// simplified or traditional, and one that does not.
enum class SystemLanguage {
  Unknown,
  Afrikaans,
  Arabic,
  Chinese,
  ChineseSimplified,
  ChineseTraditional,
  Dutch,
  English,
  French,
  German,
  Italian,
  Japanese,
  Korean,
  Portuguese,
  Russian,
  Spanish,
  Thai,
  Turkish,
};

// The language of a POSIX locale name ("ja_JP.UTF-8", "zh_TW", "pt_BR@euro", also "zh-Hant").
// "C", "POSIX", an empty name and a language of no entry above give Unknown.
SystemLanguage LanguageOfLocale(std::string_view locale);

// The system language as desktop programs read it: the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty. An engine service; tests give it an environment of their own.
class SystemLanguageService {
 public:
  using Environment = std::function<std::optional<std::string>(const char* name)>;

  // The process environment.
  SystemLanguageService();
  explicit SystemLanguageService(Environment environment);

  std::string Locale() const;
  SystemLanguage Language() const { return LanguageOfLocale(Locale()); }

 private:
  Environment environment_;
};

}  // namespace vn::platform
