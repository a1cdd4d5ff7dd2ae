/*
 * Turns the [speech] table of parsed TOML into SpeechSettings and checks the result.
 * ApplySpeechSettings looks each key up in a map of setters, which read the node through Reader,
 * so an unknown key or a value of the wrong kind throws an error naming the source and the key. It
 * can run over the same object more than once, with each document changing just the keys it holds.
 * Limits such as the sample rate's are left to ValidateSpeechSettings, which needs the object
 * after the last document has been applied. The load functions leave the file reading to
 * LoadSettings.
 */
#include "app/SpeechSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include <toml++/toml.h>

#include "app/SettingsFile.h"
#include "app/UserDirs.h"

namespace vn {

namespace {

// Reads one node as an exact kind, with no conversion from text: "true" in quotes is not a
// boolean. It keeps a reference to the source name, so it must not outlive that string.
struct Reader {
  const std::string& source;

  // Being noreturn lets the readers below end with a call to it instead of a return value.
  [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
    throw SpeechSettingsError(source + ": " + key + ": " + what);
  }

  bool Bool(const toml::node& node, const std::string& key) const {
    if (auto v = node.value_exact<bool>()) return *v;
    Fail(key, "expected true or false");
  }
  long long Int(const toml::node& node, const std::string& key) const {
    if (auto v = node.value_exact<int64_t>()) return *v;
    Fail(key, "expected an integer");
  }
  // The range is checked on the 64-bit value before narrowing: 2147483648 is refused here instead
  // of turning into some other int.
  int Int32(const toml::node& node, const std::string& key) const {
    const long long v = Int(node, key);
    if (v < INT32_MIN || v > INT32_MAX) Fail(key, "out of range");
    return static_cast<int>(v);
  }
  double Number(const toml::node& node, const std::string& key) const {
    if (auto v = node.value_exact<double>()) return *v;
    // TOML keeps integers and floats apart, so a whole number such as 1 would be refused without
    // this second try.
    if (auto v = node.value_exact<int64_t>()) return static_cast<double>(*v);
    Fail(key, "expected a number");
  }
  std::string String(const toml::node& node, const std::string& key) const {
    if (auto v = node.value_exact<std::string>()) return *v;
    Fail(key, "expected a string");
  }
  // `parse` maps a name to its enum value and gives nullopt for a name it does not know, which
  // becomes the error here.
  template <class E>
  E Enum(const toml::node& node, const std::string& key,
         std::optional<E> (*parse)(std::string_view)) const {
    if (auto v = parse(String(node, key))) return *v;
    Fail(key, "unknown name");
  }
};

// Maps a bare key to the function that stores its value in a T. The string passed to that function
// is the full key for messages, such as "speech.configs[0].name".
template <class T>
using Setters =
    std::map<std::string,
             std::function<void(const Reader&, const toml::node&, const std::string&, T&)>>;

// Applies the entries one at a time and throws at the first bad one, so `target` keeps the changes
// made before the error. Keys for which `skip` returns true are left to the caller.
template <class Target>
void ApplyTable(const Reader& reader, const toml::table& table, const std::string& prefix,
                const Setters<Target>& setters, Target& target,
                const std::function<bool(const std::string&)>& skip) {
  for (const auto& [k, node] : table) {
    const std::string name(k.str());
    if (skip(name)) continue;
    const std::string key = prefix + name;
    auto it = setters.find(name);
    if (it == setters.end()) reader.Fail(key, "unknown key");
    it->second(reader, node, key, target);
  }
}

// Built on the first call and shared afterwards. The names are matched exactly, case included, and
// a key without an entry here is rejected by ApplyTable as unknown.
const Setters<Config>& ConfigSetters() {
  static const Setters<Config> setters = {
      {"name", [](auto& r, auto& n, auto& k, Config& c) { c.name = r.String(n, k); }},
      {"sampleRate", [](auto& r, auto& n, auto& k, Config& c) { c.sampleRate = r.Int32(n, k); }},
      {"isEnabledProfanityFilter",
       [](auto& r, auto& n, auto& k, Config& c) { c.isEnabledProfanityFilter = r.Bool(n, k); }},
      {"isEnabledWordTimeOffsets",
       [](auto& r, auto& n, auto& k, Config& c) { c.isEnabledWordTimeOffsets = r.Bool(n, k); }},
      {"maxAlternatives",
       [](auto& r, auto& n, auto& k, Config& c) { c.maxAlternatives = r.Int32(n, k); }},
      {"audioEncoding", [](auto& r, auto& n, auto& k,
                           Config& c) { c.audioEncoding = r.Enum(n, k, &ParseAudioEncoding); }},
      {"defaultLanguage", [](auto& r, auto& n, auto& k,
                             Config& c) { c.defaultLanguage = r.Enum(n, k, &ParseLanguageCode); }},
      {"recognitionType",
       [](auto& r, auto& n, auto& k, Config& c) {
         c.recognitionType = r.Enum(n, k, &ParseGoogleNetworkType);
       }},
      {"voiceDetectionThreshold",
       [](auto& r, auto& n, auto& k, Config& c) { c.voiceDetectionThreshold = r.Number(n, k); }},
      {"useVolumeMultiplier",
       [](auto& r, auto& n, auto& k, Config& c) { c.useVolumeMultiplier = r.Bool(n, k); }},
      {"audioVolumeMultiplier",
       [](auto& r, auto& n, auto& k, Config& c) {
         // Narrowed from the double Reader gives; ValidateSpeechSettings refuses a result that is
         // infinite or not a number.
         c.audioVolumeMultiplier = static_cast<float>(r.Number(n, k));
       }},
      {"enabledAndroidCertificateCheck",
       [](auto& r, auto& n, auto& k, Config& c) {
         c.enabledAndroidCertificateCheck = r.Bool(n, k);
       }},
      {"keySignature",
       [](auto& r, auto& n, auto& k, Config& c) { c.keySignature = r.String(n, k); }},
      {"packageName", [](auto& r, auto& n, auto& k, Config& c) { c.packageName = r.String(n, k); }},
  };
  return setters;
}

// "configs" has no setter because ApplySpeechSettings walks that array itself.
const Setters<SpeechSettings>& SpeechSetters() {
  static const Setters<SpeechSettings> setters = {
      {"currentConfigIndex",
       [](auto& r, auto& n, auto& k, SpeechSettings& s) { s.currentConfigIndex = r.Int32(n, k); }},
      {"isDontDestroyOnLoad",
       [](auto& r, auto& n, auto& k, SpeechSettings& s) { s.isDontDestroyOnLoad = r.Bool(n, k); }},
      {"isFullDebugLogIfError", [](auto& r, auto& n, auto& k,
                                   SpeechSettings& s) { s.isFullDebugLogIfError = r.Bool(n, k); }},
      {"isUseApiKeyFromSettings",
       [](auto& r, auto& n, auto& k, SpeechSettings& s) {
         s.isUseApiKeyFromSettings = r.Bool(n, k);
       }},
      {"apiKey", [](auto& r, auto& n, auto& k, SpeechSettings& s) { s.apiKey = r.String(n, k); }},
      {"baseUrl", [](auto& r, auto& n, auto& k, SpeechSettings& s) { s.baseUrl = r.String(n, k); }},
      {"caFile", [](auto& r, auto& n, auto& k, SpeechSettings& s) { s.caFile = r.String(n, k); }},
      {"requestTimeoutMs",
       [](auto& r, auto& n, auto& k, SpeechSettings& s) {
         // Read as a 64-bit count, without the int limit of Int32. Zero and negative values pass
         // here and are refused by ValidateSpeechSettings.
         s.requestTimeout = std::chrono::milliseconds(r.Int(n, k));
       }},
      {"automaticPunctuation",
       [](auto& r, auto& n, auto& k, SpeechSettings& s) { s.automaticPunctuation = r.Bool(n, k); }},
      {"spokenPunctuation",
       [](auto& r, auto& n, auto& k, SpeechSettings& s) { s.spokenPunctuation = r.Bool(n, k); }},
      {"detector",
       [](auto& r, auto& n, auto& k, SpeechSettings& s) {
         const std::string name = r.String(n, k);
         if (name == "threshold")
           s.detector = VoiceDetector::Threshold;
         else if (name == "webrtc")
           s.detector = VoiceDetector::WebRtc;
         else
           r.Fail(k, "expected \"threshold\" or \"webrtc\"");
       }},
  };
  return setters;
}

// The host of "host[:port][/path]", without user info or IPv6 brackets, in lower case.
std::string HostOf(std::string_view rest) {
  // The authority is cut off first, so an '@' or ':' in the path cannot be taken for part of the
  // host. For "me@[::1]:8080/v1" this leaves "me@[::1]:8080", and the steps below reduce it to
  // "::1".
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view host;
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    // A bracket that is never closed gives an empty host, which IsLoopbackHost refuses.
    host = close == std::string_view::npos ? std::string_view{} : authority.substr(1, close - 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  std::string lower(host);
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// 127.0.0.0/8 written as four decimal parts, ::1, or localhost.
bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "::1" || host == "0:0:0:0:0:0:0:1") return true;
  int parts = 0, first = -1;
  size_t i = 0;
  while (i <= host.size()) {
    // find gives npos after the last dot; min turns that into the end of the text.
    const size_t dot = std::min(host.find('.', i), host.size());
    const std::string_view part = std::string_view(host).substr(i, dot - i);
    int value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops at the first character that is no digit, so comparing `end` with the part's
    // end refuses a part like "1a".
    if (part.empty() || part.size() > 3 || ec != std::errc() || end != part.data() + part.size() ||
        value > 255)
      return false;
    if (parts++ == 0) first = value;
    i = dot + 1;
  }
  return parts == 4 && first == 127;
}

}  // namespace

void ApplySpeechSettings(SpeechSettings& settings, std::string_view text,
                         const std::string& source) {
  ApplySpeechSettings(settings, ParseSettingsText(text, source), source);
}

void ApplySpeechSettings(SpeechSettings& settings, const toml::table& root,
                         const std::string& source) {
  const Reader reader{source};
  const toml::node* speech = root.get("speech");
  // A document without [speech] changes nothing, while a `speech` that is not a table is an error.
  if (!speech) return;
  const toml::table* table = speech->as_table();
  if (!table) reader.Fail("speech", "expected a table");

  // "configs" is skipped because it has no setter and would fail as an unknown key; it is handled
  // below.
  ApplyTable<SpeechSettings>(reader, *table, "speech.", SpeechSetters(), settings,
                             [](const std::string& name) { return name == "configs"; });

  const toml::node* configs = table->get("configs");
  if (!configs) return;
  const toml::array* list = configs->as_array();
  if (!list) reader.Fail("speech.configs", "expected an array of tables");
  for (size_t i = 0; i < list->size(); ++i) {
    const std::string prefix = "speech.configs[" + std::to_string(i) + "].";
    const toml::table* entry = (*list)[i].as_table();
    // The prefix ends in a dot for the keys that follow it; the entry itself is named without it,
    // as "speech.configs[2]".
    if (!entry) reader.Fail(prefix.substr(0, prefix.size() - 1), "expected a table");
    // Entries are visited in order, so adding one is enough to make index `i` exist. With two
    // configurations present and three entries in the file, the first two are changed in place and
    // the third is new.
    if (i >= settings.configs.size()) settings.configs.emplace_back();
    ApplyTable<Config>(reader, *entry, prefix, ConfigSetters(), settings.configs[i],
                       [](const std::string&) { return false; });
  }
}

// Throws at the first rule broken and changes nothing.
void ValidateSpeechSettings(const SpeechSettings& s) {
  auto fail = [](const std::string& what) {
    throw SpeechSettingsError("speech settings: " + what);
  };
  // The sign is tested before the cast, which would turn -1 into a huge index. An empty list fails
  // for every index.
  if (s.currentConfigIndex < 0 || static_cast<size_t>(s.currentConfigIndex) >= s.configs.size())
    fail("currentConfigIndex names no entry of speech.configs");
  for (size_t i = 0; i < s.configs.size(); ++i) {
    const Config& c = s.configs[i];
    const std::string at = "speech.configs[" + std::to_string(i) + "].";
    if (c.sampleRate < 8000 || c.sampleRate > 48000) fail(at + "sampleRate must be 8000 to 48000");
    if (c.maxAlternatives < 0 || c.maxAlternatives > 30)
      fail(at + "maxAlternatives must be 0 to 30");
    // TOML can write nan and inf, and NaN < 0 is false, so the comparison alone would let NaN
    // through.
    if (!std::isfinite(c.audioVolumeMultiplier) || c.audioVolumeMultiplier < 0.0f)
      fail(at + "audioVolumeMultiplier must be a number >= 0");
  }
  if (s.requestTimeout.count() <= 0) fail("speech.requestTimeoutMs must be above 0");
  // An https address ends the checks here, so a check added below this line would not run for it.
  if (s.baseUrl.starts_with("https://")) return;
  if (!s.baseUrl.starts_with("http://")) fail("speech.baseUrl must start with https://");
  // The key travels in the address: in the clear only to a peer on this machine.
  if (!IsLoopbackHost(HostOf(s.baseUrl.substr(7))))
    fail(
        "speech.baseUrl: plain http:// is only for this machine (127.0.0.1, ::1, localhost); "
        "use https://");
}

SpeechSettings LoadSpeechSettings(const std::filesystem::path& defaultsFile,
                                  const std::filesystem::path& userFile,
                                  std::optional<std::string> envApiKey) {
  return LoadSettings(defaultsFile, userFile, std::move(envApiKey)).speech;
}

std::filesystem::path UserSettingsFile() {
  const auto base = XdgBaseDir("XDG_CONFIG_HOME", ".config");
  // Joining onto an empty base would give a path relative to the working directory, so an empty
  // path is returned instead.
  if (base.empty()) return {};
  return base / "voicenotes" / "voicenotes.toml";
}

SpeechSettings LoadSpeechSettings(const std::filesystem::path& defaultsFile) {
  return LoadSettings(defaultsFile).speech;
}

}  // namespace vn
