/*
 * Turns the notes into a ranked word list and writes it to a file. Category names, short texts and
 * full texts all pass through one tokenizer, which adds what it accepts to a single map of counts
 * and favoured marks; the map is then sorted, cut to the limit and printed a word a line. The file
 * writer loads the notes first and hands back an error text, which the background form logs from
 * its own thread.
 */
#include "app/RecognizerWords.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <spdlog/spdlog.h>

#include "app/NotesFileRead.h"
#include "platform/files/WholeFile.h"

namespace vn {

namespace {

struct Use {
  size_t count = 0;
  bool favoured = false;
};
using Uses = std::unordered_map<std::string, Use>;

enum class Kind { kLetter, kApostrophe, kSeparator, kOther };

// What the character at `at` is to a word, and how many bytes it takes.
Kind KindAt(std::string_view text, size_t at, size_t& length) {
  length = 1;
  const char c = text[at];
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return Kind::kLetter;
  if (c == '\'') return Kind::kApostrophe;
  if (c >= '0' && c <= '9') return Kind::kOther;
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x80) return Kind::kSeparator;
  // The typographic apostrophe ("Sarah’s"), the rest of the general punctuation (quotes,
  // dashes, the ellipsis, thin spaces) and the no-break space, as phones and word processors
  // write them.
  const std::string_view rest = text.substr(at);
  if (rest.starts_with("\xE2\x80\x99")) {
    length = 3;
    return Kind::kApostrophe;
  }
  // These two lead pairs cover U+2000 to U+207F. The apostrophe U+2019 lies in that range, so it
  // has to be tested first or "Sarah’s" would split in two.
  if (rest.size() >= 3 && rest[0] == '\xE2' && (rest[1] == '\x80' || rest[1] == '\x81')) {
    length = 3;
    return Kind::kSeparator;
  }
  if (rest.starts_with("\xC2\xA0")) {
    length = 2;
    return Kind::kSeparator;
  }
  // The length stays 1 here, so a two-byte letter such as é is met as two kOther bytes; either one
  // spoils the word, and neither ends it.
  return Kind::kOther;
}

// Words end at white space and punctuation; one holding anything but letters and apostrophes
// (a digit, a letter outside a to z) is no word for the recognizer.
void Count(std::string_view text, bool favoured, Uses& uses) {
  size_t at = 0, length = 0;
  while (at < text.size()) {
    std::string word;
    bool usable = true;
    for (; at < text.size(); at += length) {
      const Kind kind = KindAt(text, at, length);
      if (kind == Kind::kSeparator) break;
      if (kind == Kind::kLetter)
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
      else if (kind == Kind::kApostrophe)
        word += '\'';
      else
        usable = false;
    }
    // Steps over the separator. At the end of the text this moves past the size, which the loop
    // condition allows for.
    at += length;
    const size_t first = word.find_first_not_of('\'');
    if (!usable || first == std::string::npos) continue;
    // Quotes around a word go and those inside stay: 'don't' becomes don't. A run of apostrophes
    // alone was skipped above.
    word = word.substr(first, word.find_last_not_of('\'') - first + 1);
    if (word.size() > kMaxRecognizerWordChars) continue;
    // "Sarah's" names Sarah too, who may be said on her own.
    if (word.size() > 2 && word.ends_with("'s")) {
      Use& stem = uses[word.substr(0, word.size() - 2)];
      ++stem.count;
      stem.favoured = stem.favoured || favoured;
    }
    Use& use = uses[word];
    ++use.count;
    use.favoured = use.favoured || favoured;
  }
}

}  // namespace

std::string RecognizerWordsText(const NotesData& notes) {
  Uses uses;
  if (notes._Cat) {
    for (const Category& category : *notes._Cat) {
      if (category.name) Count(*category.name, true, uses);
      if (!category._Note) continue;
      for (const Notes& note : *category._Note) {
        if (note.shorttext) Count(*note.shorttext, true, uses);
        if (note.fulltext) Count(*note.fulltext, false, uses);
      }
    }
  }
  // Points at the keys inside the map, so the map must not change while this list is in use.
  std::vector<std::pair<const std::string*, Use>> order;
  order.reserve(uses.size());
  for (const auto& [word, use] : uses) order.emplace_back(&word, use);
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    if (a.second.favoured != b.second.favoured) return a.second.favoured;
    if (a.second.count != b.second.count) return a.second.count > b.second.count;
    // Spelling settles ties, since the map's own order is unspecified; the same notes thus give
    // the same file.
    return *a.first < *b.first;
  });
  if (order.size() > kMaxRecognizerWords) order.resize(kMaxRecognizerWords);
  std::string text;
  for (const auto& [word, use] : order) text += (use.favoured ? "+" : "") + *word + "\n";
  return text;
}

std::string WriteRecognizerWords(const std::filesystem::path& notesFile,
                                 const std::filesystem::path& wordsFile) {
  std::error_code ec;
  // An error while looking for the file also gives false, and so counts as no notes file.
  if (!std::filesystem::exists(notesFile, ec)) return {};
  NotesData notes;
  if (std::string error; !ReadNotesFile(notesFile, notes, error)) return error;
  const platform::FileResult written =
      platform::ReplaceFileAtomically(wordsFile, RecognizerWordsText(notes));
  return written.ok ? std::string() : written.error;
}

std::jthread WriteRecognizerWordsInBackground(std::filesystem::path notesFile,
                                              std::filesystem::path wordsFile) {
  // The thread owns its copies of the paths, as it can outlive the caller's.
  return std::jthread([notesFile = std::move(notesFile), wordsFile = std::move(wordsFile)] {
    if (const std::string error = WriteRecognizerWords(notesFile, wordsFile); !error.empty())
      spdlog::warn("the offline recognizer's words are not written: {}", error);
  });
}

}  // namespace vn
