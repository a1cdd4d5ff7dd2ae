#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vn::platform {

// A POSIX locale name or a language tag taken apart, in lower case: "zh_TW.UTF-8" gives
// {"zh", "", "tw"}, "zh-Hant-HK" {"zh", "hant", "hk"}, "pt_BR@euro" {"pt", "", "br"}.
// "C", "POSIX" (with any codeset) and an empty name name no language.
struct LocaleName {
  std::string language;
  std::string script;
  std::string region;
  bool operator==(const LocaleName&) const = default;
};

LocaleName ParseLocale(std::string_view locale);

// The system language as desktop programs read it: the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty. An engine service; tests give it an environment of their own.
class SystemLanguageService {
 public:
  using Environment = std::function<std::optional<std::string>(const char* name)>;

  // The process environment.
  SystemLanguageService();
  explicit SystemLanguageService(Environment environment);

  std::string Locale() const;
  LocaleName Language() const { return ParseLocale(Locale()); }

 private:
  Environment environment_;
};

}  // namespace vn::platform
