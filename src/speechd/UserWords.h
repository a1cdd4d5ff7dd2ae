#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vn::speechd {

// A word of the user's own notes for the decoder to know.
struct UserWord {
  std::string text;       // lower case: letters and inner apostrophes
  bool favoured = false;  // from a category name or a note's title
};

// Bounds on a words file, so a large or hostile one cannot slow the decoder's start.
inline constexpr size_t kMaxUserWords = 5000;
inline constexpr size_t kMaxUserWordChars = 32;

// The words of a words file's text: one word a line, "+word" for a favoured one. Lines that
// are not one such word are skipped, a repeat counts once (favoured if either is), and words
// past the first kMaxUserWords are left out.
std::vector<UserWord> ParseUserWords(std::string_view text);

// Reads and parses a words file; throws std::runtime_error when it cannot be read.
std::vector<UserWord> ReadUserWords(const std::filesystem::path& file);

// A pronunciation in the acoustic model's phones ("K W IH N T EH S AH") from flite's English
// lexicon and its letter-to-sound rules; empty when there is none.
std::string Pronounce(std::string_view word);

}  // namespace vn::speechd
