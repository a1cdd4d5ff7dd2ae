#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "speechd/Decoder.h"

namespace vn::speechd {

struct PunctuationRules {
  // A capital at the start and after every sentence, a full stop (or a question mark) at the
  // end and at every long pause, "I" for "i".
  bool automatic = false;
  // "comma", "new paragraph", "open quote" … become what they name.
  bool spoken = false;
};

struct SpokenWord {
  std::string word;          // lower case, as the decoder writes it
  bool pauseBefore = false;  // a long pause in the speech before this word
};

// Pauses at least this long between two words end a sentence.
inline constexpr double kSentencePause = 0.6;

// The decoder's words, marking the gaps of kSentencePause or more.
std::vector<SpokenWord> WordsWithPauses(const std::vector<WordTiming>& words);

// A transcript's words, with no pauses known.
std::vector<SpokenWord> WordsOf(std::string_view transcript);

// The words as a writer would set them. With neither rule on: the words joined by spaces.
std::string Punctuate(const std::vector<SpokenWord>& words, PunctuationRules rules);

}  // namespace vn::speechd
