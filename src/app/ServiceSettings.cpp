/*
 * Applies the ads and analytics tables of a settings document over values already held. Each table
 * is walked key by key: a known key is read with its exact type, stored and checked, and anything
 * else throws with the source and the dotted key. Because absent keys change nothing, several
 * documents can be applied in turn, the later one winning.
 */
#include "app/ServiceSettings.h"

#include <cctype>
#include <cmath>

#include <toml++/toml.h>

#include "app/SettingsFile.h"

namespace vn {

namespace {

// The message names the key and what was expected but not the value found, as SettingsError
// requires.
[[noreturn]] void Fail(const std::string& source, const std::string& key, const std::string& what) {
  throw ServiceSettingsError(source + ": " + key + ": " + what);
}

std::string String(const toml::node& node, const std::string& source, const std::string& key) {
  // value_exact converts nothing, so appId = 5 is an error and not the text "5".
  if (auto v = node.value_exact<std::string>()) return *v;
  Fail(source, key, "expected a string");
}

double Number(const toml::node& node, const std::string& source, const std::string& key) {
  if (auto v = node.value_exact<double>()) return *v;
  // TOML keeps integers and floats apart, so 5 and 5.0 need separate reads.
  if (auto v = node.value_exact<int64_t>()) return static_cast<double>(*v);
  Fail(source, key, "expected a number");
}

const toml::table* Table(const toml::table& root, const char* name, const std::string& source) {
  const toml::node* node = root.get(name);
  // An absent table is no error and leaves the settings alone; a plain value under that name is
  // one.
  if (!node) return nullptr;
  if (const toml::table* table = node->as_table()) return table;
  Fail(source, name, "expected a table");
}

bool IsLoopback(std::string_view url) {
  for (std::string_view host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    if (!url.starts_with(host)) continue;
    const std::string_view rest = url.substr(host.size());
    // The host must end here, at a port, a path or the end of the text. Otherwise a longer host
    // name that merely begins with "localhost" would pass as this machine.
    if (rest.empty() || rest.front() == ':' || rest.front() == '/') return true;
  }
  return false;
}

// Values are stored before they are checked, so after an exception `ads` may hold a refused one;
// the caller should drop the settings then.
void ApplyAds(platform::AdsSettings& ads, const toml::table& table, const std::string& source) {
  for (const auto& [k, node] : table) {
    const std::string name(k.str());
    const std::string key = "ads." + name;
    if (name == "network") {
      ads.network = String(node, source, key);
      if (ads.network != "house" && ads.network != "none")
        Fail(source, key, "expected \"house\" or \"none\"");
    } else if (name == "appId") {
      ads.appId = String(node, source, key);
      // An empty appId fails too, as it has no separator; to have none, leave the key out.
      if (!IsAdIdentifier(ads.appId, '~'))
        Fail(source, key, "expected <prefix>-<16 digits>~<10 digits>");
    } else if (name == "adUnitId") {
      ads.adUnitId = String(node, source, key);
      if (!IsAdIdentifier(ads.adUnitId, '/'))
        Fail(source, key, "expected <prefix>-<16 digits>/<10 digits>");
    } else if (name == "loadSeconds") {
      ads.loadSeconds = Number(node, source, key);
      // TOML can write nan, and nan is neither below 0 nor above 3600, so the finite check is what
      // stops it.
      if (!std::isfinite(ads.loadSeconds) || ads.loadSeconds < 0 || ads.loadSeconds > 3600)
        Fail(source, key, "expected 0 to 3600 seconds");
    } else {
      Fail(source, key, "unknown key");
    }
  }
}

void ApplyAnalytics(AnalyticsSettings& analytics, const toml::table& table,
                    const std::string& source) {
  for (const auto& [k, node] : table) {
    const std::string name(k.str());
    const std::string key = "analytics." + name;
    if (name == "endpoint") {
      // An empty endpoint is accepted, so a later document can switch off the sending an earlier
      // one set up.
      analytics.endpoint = String(node, source, key);
      // Reports leave the machine only encrypted; plain http only to this machine (tests).
      if (!analytics.endpoint.empty() && !analytics.endpoint.starts_with("https://") &&
          !IsLoopback(analytics.endpoint))
        Fail(source, key, "expected an https:// address (http:// only to this machine)");
    } else {
      Fail(source, key, "unknown key");
    }
  }
}

}  // namespace

bool IsAdIdentifier(std::string_view id, char separator) {
  const size_t cut = id.find(separator);
  // 16 digits and a prefix of at least two characters must come before the separator, which makes
  // 18. This also keeps cut - 16 below from wrapping around.
  if (cut == std::string_view::npos || cut < 18) return false;
  const std::string_view publisher = id.substr(cut - 16, 16);
  // The prefix keeps its closing hyphen: in "ab-", 16 digits, '~' and 10 digits, cut is 19, the
  // digits start at 3 and the prefix is "ab-".
  const std::string_view prefix = id.substr(0, cut - 16);
  const std::string_view number = id.substr(cut + 1);
  auto digits = [](std::string_view s, size_t n) {
    if (s.size() != n) return false;
    for (char c : s)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
  };
  // A second separator lands in the last part and fails here, as it is no digit.
  if (!digits(publisher, 16) || !digits(number, 10)) return false;
  if (prefix.size() < 2 || prefix.back() != '-') return false;
  for (char c : prefix)
    if (!(std::islower(static_cast<unsigned char>(c)) ||
          std::isdigit(static_cast<unsigned char>(c)) || c == '-'))
      return false;
  return true;
}

void ApplyServiceSettings(ServiceSettings& settings, std::string_view text,
                          const std::string& source) {
  ApplyServiceSettings(settings, ParseSettingsText(text, source), source);
}

void ApplyServiceSettings(ServiceSettings& settings, const toml::table& root,
                          const std::string& source) {
  if (const toml::table* ads = Table(root, "ads", source)) ApplyAds(settings.ads, *ads, source);
  if (const toml::table* analytics = Table(root, "analytics", source))
    ApplyAnalytics(settings.analytics, *analytics, source);
}

}  // namespace vn
