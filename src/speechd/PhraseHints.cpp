/*
 * Turns free-form phrase hints into lower-case word sequences that a decoder grammar can take.
 * Each phrase is cut to a maximum length, split into letter and digit runs, and rebuilt from the
 * words that pass the caller's dictionary check, with numbers spelled out. Rejected tokens are
 * reported back, and the size limits bound both the work and the result.
 */
#include "speechd/PhraseHints.h"

#include <algorithm>
#include <array>

namespace vn::speechd {

namespace {

// A hint is a short phrase; bounds keep a hostile request from building a huge grammar.
constexpr size_t kMaxPhrases = 1000;
// Counted in bytes; the cut may fall inside a word, and the part that remains is then treated as a
// word.
constexpr size_t kMaxPhraseChars = 200;
// Nine digits reach 999999999, the largest value whose millions still fit BelowThousand.
constexpr size_t kMaxNumberDigits = 9;

constexpr std::array<const char*, 20> kOnes = {
    "zero",     "one",     "two",     "three",     "four",     "five",    "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// The first two entries are placeholders that keep the index equal to the tens digit; numbers
// below 20 come from kOnes.
constexpr std::array<const char*, 10> kTens = {"",      "",      "twenty",  "thirty", "forty",
                                               "fifty", "sixty", "seventy", "eighty", "ninety"};

void Append(std::string& out, const std::string& words) {
  if (words.empty()) return;
  if (!out.empty()) out += ' ';
  out += words;
}

// Expects n below 1000, as larger values could index past kOnes. 342 becomes "three hundred forty
// two".
std::string BelowThousand(unsigned n) {
  std::string out;
  if (n >= 100) {
    Append(out, kOnes[n / 100]);
    Append(out, "hundred");
    n %= 100;
    // Without this return, 300 would end in "zero".
    if (n == 0) return out;
  }
  if (n < 20) {
    Append(out, kOnes[n]);
  } else {
    Append(out, kTens[n / 10]);
    if (n % 10) Append(out, kOnes[n % 10]);
  }
  return out;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Words and digit runs of one phrase, in order, lower case.
std::vector<std::string> Tokens(std::string_view phrase) {
  // A change between letters and digits also ends a token: "7pm" gives "7" and "pm". Any other
  // byte, including those of non-ASCII letters, separates tokens and is dropped.
  std::vector<std::string> tokens;
  std::string current;
  bool digits = false;
  auto flush = [&] {
    if (!current.empty()) tokens.push_back(current);
    current.clear();
  };
  for (char c : phrase) {
    if (IsLetter(c)) {
      if (digits) flush();
      digits = false;
      current += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else if (IsDigit(c)) {
      if (!digits) flush();
      digits = true;
      current += c;
    } else {
      flush();
    }
  }
  flush();
  return tokens;
}

}  // namespace

std::string SpellNumber(std::uint64_t n) {
  if (n == 0) return "zero";
  std::string out;
  static constexpr std::array<std::pair<std::uint64_t, const char*>, 2> kScales = {
      {{1'000'000, "million"}, {1'000, "thousand"}}};
  // Takes the largest scale first and leaves the remainder: 1002003 gives "one million", then "two
  // thousand", then "three".
  for (const auto& [scale, name] : kScales) {
    if (n >= scale) {
      Append(out, BelowThousand(static_cast<unsigned>(n / scale)));
      Append(out, name);
      n %= scale;
    }
  }
  if (n) Append(out, BelowThousand(static_cast<unsigned>(n)));
  return out;
}

std::vector<std::string> GrammarPhrases(const std::vector<std::string>& phrases,
                                        const std::function<bool(std::string_view)>& isKnown,
                                        std::vector<std::string>& unknown) {
  std::vector<std::string> out;
  for (const std::string& phrase : phrases) {
    // The limit counts distinct phrases kept, not phrases received.
    if (out.size() >= kMaxPhrases) break;
    std::string words;
    for (std::string token : Tokens(std::string_view(phrase).substr(0, kMaxPhraseChars))) {
      if (IsDigit(token.front())) {
        // Strips leading zeros but keeps the last digit: "007" becomes "7" and "000" becomes "0".
        // This precedes the length test, so padding does not count as digits, and stoull cannot
        // overflow on what passes.
        token.erase(0, std::min(token.find_first_not_of('0'), token.size() - 1));
        if (token.size() > kMaxNumberDigits) {
          unknown.push_back(token);
          continue;
        }
        token = SpellNumber(std::stoull(token));
      } else {
        // Apostrophes only count inside a word: "'til'" is "til".
        const size_t first = token.find_first_not_of('\'');
        if (first == std::string::npos) continue;
        token = token.substr(first, token.find_last_not_of('\'') - first + 1);
        if (!isKnown(token)) {
          unknown.push_back(token);
          continue;
        }
      }
      Append(words, token);
    }
    // Compared after rewriting, so "Room 5" and "room five" count as one phrase.
    if (!words.empty() && std::find(out.begin(), out.end(), words) == out.end())
      out.push_back(std::move(words));
  }
  return out;
}

}  // namespace vn::speechd
