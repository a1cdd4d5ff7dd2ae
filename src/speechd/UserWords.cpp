#include "speechd/UserWords.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include <flite/flite.h>

#include "platform/files/WholeFile.h"

// Debian's flite1-dev installs no header for its English lexicon; the library exports it.
extern "C" cst_lexicon* cmu_lex_init(void);

namespace vn::speechd {

namespace {

// A words file of kMaxUserWords lines is well under this.
constexpr size_t kMaxFileBytes = size_t{1} << 20;

bool IsWord(std::string_view word) {
  if (word.empty() || word.size() > kMaxUserWordChars) return false;
  if (word.front() == '\'' || word.back() == '\'') return false;
  return std::all_of(word.begin(), word.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || c == '\''; });
}

}  // namespace

std::vector<UserWord> ParseUserWords(std::string_view text) {
  std::vector<UserWord> words;
  std::unordered_map<std::string, size_t> seen;
  while (!text.empty() && words.size() < kMaxUserWords) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool favoured = !line.empty() && line.front() == '+';
    if (favoured) line.remove_prefix(1);
    if (!IsWord(line)) continue;
    const auto [at, fresh] = seen.emplace(std::string(line), words.size());
    if (fresh)
      words.push_back({std::string(line), favoured});
    else
      words[at->second].favoured = words[at->second].favoured || favoured;
  }
  return words;
}

std::vector<UserWord> ReadUserWords(const std::filesystem::path& file) {
  const platform::FileRead read = platform::ReadWholeFile(file, kMaxFileBytes);
  if (!read.ok)
    throw std::runtime_error(read.missing ? file.string() + ": no such file" : read.error);
  return ParseUserWords(read.bytes);
}

std::string Pronounce(std::string_view word) {
  if (!IsWord(word)) return {};
  // The lexicon is one static object of the library: set up once, looked up by one thread at
  // a time.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  static cst_lexicon* lexicon = cmu_lex_init();
  const std::string text(word);
  cst_val* phones = lex_lookup(lexicon, text.c_str(), nullptr, nullptr);
  std::string out;
  for (const cst_val* p = phones; p; p = val_cdr(p)) {
    // flite marks stress on the vowel ("ow1") and writes the unstressed schwa as "ax".
    std::string phone = val_string(val_car(p));
    while (!phone.empty() && std::isdigit(static_cast<unsigned char>(phone.back())))
      phone.pop_back();
    if (phone.empty() || phone == "pau") continue;
    if (phone == "ax") phone = "ah";
    if (phone == "axr") phone = "er";
    std::transform(phone.begin(), phone.end(), phone.begin(), [](char c) {
      return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    if (!out.empty()) out += ' ';
    out += phone;
  }
  delete_val(phones);
  return out;
}

}  // namespace vn::speechd
