#include "speechd/Punctuation.h"

#include <array>
#include <cctype>
#include <initializer_list>
#include <span>
#include <sstream>

namespace vn::speechd {

namespace {

enum class Kind {
  Word,
  Mark,    // sits right after the word before it: , . ? ! : ; and closing quotes or brackets
  Opener,  // sits right before the word after it
  Dash,    // a space on both sides
  Break,   // a line or paragraph break
};

struct Token {
  std::string text;
  Kind kind = Kind::Word;
  bool endsSentence = false;
  bool pauseBefore = false;
};

struct Spoken {
  std::initializer_list<std::string_view> words;
  std::string_view text;
  Kind kind;
  bool endsSentence = false;
};

// "semicolon" is not in the decoder's dictionary; it hears "semi colon".
const std::array<Spoken, 16> kSpoken{{
    {{"comma"}, ",", Kind::Mark},
    {{"period"}, ".", Kind::Mark, true},
    {{"full", "stop"}, ".", Kind::Mark, true},
    {{"question", "mark"}, "?", Kind::Mark, true},
    {{"exclamation", "mark"}, "!", Kind::Mark, true},
    {{"exclamation", "point"}, "!", Kind::Mark, true},
    {{"colon"}, ":", Kind::Mark},
    {{"semicolon"}, ";", Kind::Mark},
    {{"semi", "colon"}, ";", Kind::Mark},
    {{"dash"}, "-", Kind::Dash},
    {{"new", "line"}, "\n", Kind::Break},
    {{"new", "paragraph"}, "\n\n", Kind::Break},
    {{"open", "quote"}, "\"", Kind::Opener},
    {{"close", "quote"}, "\"", Kind::Mark},
    {{"open", "bracket"}, "(", Kind::Opener},
    {{"close", "bracket"}, ")", Kind::Mark},
}};

constexpr std::array<std::string_view, 17> kQuestionStarts{
    "what", "why",  "how", "when", "where", "who",  "which", "can",   "could",
    "do",   "does", "did", "is",   "are",   "will", "would", "should"};

// Names a writer always capitalises; "may" and "march" are words far more often.
constexpr std::array<std::string_view, 17> kNames{
    "monday", "tuesday",   "wednesday", "thursday", "friday",  "saturday",
    "sunday", "january",   "february",  "april",    "june",    "july",
    "august", "september", "october",   "november", "december"};

bool In(std::span<const std::string_view> list, std::string_view word) {
  for (std::string_view q : list)
    if (q == word) return true;
  return false;
}

bool IsQuestionStart(std::string_view word) {
  return In(kQuestionStarts, word);
}

// The spoken mark that starts at words[i], or nullptr.
const Spoken* SpokenAt(const std::vector<SpokenWord>& words, size_t i) {
  for (const Spoken& s : kSpoken) {
    if (i + s.words.size() > words.size()) continue;
    size_t k = 0;
    for (std::string_view w : s.words) {
      if (words[i + k].word != w) break;
      ++k;
    }
    if (k == s.words.size()) return &s;
  }
  return nullptr;
}

std::vector<Token> Tokens(const std::vector<SpokenWord>& words, bool spoken) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < words.size();) {
    const Spoken* s = spoken ? SpokenAt(words, i) : nullptr;
    if (s) {
      tokens.push_back({std::string(s->text), s->kind, s->endsSentence, words[i].pauseBefore});
      i += s->words.size();
    } else {
      tokens.push_back({words[i].word, Kind::Word, false, words[i].pauseBefore});
      ++i;
    }
  }
  return tokens;
}

// Adds the full stops and question marks that the speech implies.
std::vector<Token> WithSentenceEnds(const std::vector<Token>& tokens) {
  std::vector<Token> out;
  std::string firstWord;  // of the sentence being built
  auto endSentence = [&] {
    // Only after words: a spoken mark before the end was the speaker's choice.
    if (!out.empty() && (out.back().kind == Kind::Word ||
                         (out.back().kind == Kind::Mark && !out.back().endsSentence &&
                          (out.back().text == "\"" || out.back().text == ")"))))
      out.push_back({IsQuestionStart(firstWord) ? "?" : ".", Kind::Mark, true, false});
    firstWord.clear();
  };
  for (const Token& t : tokens) {
    if (t.pauseBefore && (t.kind == Kind::Word || t.kind == Kind::Opener)) endSentence();
    if (t.kind == Kind::Break && t.text == "\n\n") endSentence();
    out.push_back(t);
    if (t.kind == Kind::Word && firstWord.empty()) firstWord = t.text;
    if (t.endsSentence || t.kind == Kind::Break) firstWord.clear();
  }
  endSentence();
  return out;
}

std::string Render(const std::vector<Token>& tokens, bool automatic) {
  std::string text;
  bool capital = automatic;
  const Token* previous = nullptr;
  for (const Token& t : tokens) {
    // A mark with nothing before it to sit on is dropped.
    if (t.kind == Kind::Mark && (!previous || previous->kind == Kind::Break)) continue;
    const bool space = previous && t.kind != Kind::Mark && t.kind != Kind::Break &&
                       previous->kind != Kind::Opener && previous->kind != Kind::Break;
    if (space) text += ' ';
    std::string piece = t.text;
    if (t.kind == Kind::Word) {
      if (automatic && (piece == "i" || piece.starts_with("i'"))) piece[0] = 'I';
      if ((capital || (automatic && In(kNames, piece))) && !piece.empty())
        piece[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(piece[0])));
      capital = false;
    }
    if (t.endsSentence || t.kind == Kind::Break) capital = true;
    text += piece;
    previous = &t;
  }
  return text;
}

}  // namespace

std::vector<SpokenWord> WordsWithPauses(const std::vector<WordTiming>& words) {
  std::vector<SpokenWord> out;
  for (size_t i = 0; i < words.size(); ++i) {
    // Times are whole 10 ms frames; the margin keeps exactly 0.6 s from rounding below.
    const bool pause = i > 0 && words[i].start - words[i - 1].end >= kSentencePause - 1e-6;
    out.push_back({words[i].word, pause});
  }
  return out;
}

std::vector<SpokenWord> WordsOf(std::string_view transcript) {
  std::vector<SpokenWord> out;
  std::istringstream in{std::string(transcript)};
  std::string word;
  while (in >> word) out.push_back({word, false});
  return out;
}

std::string Punctuate(const std::vector<SpokenWord>& words, PunctuationRules rules) {
  std::vector<Token> tokens = Tokens(words, rules.spoken);
  if (rules.automatic) tokens = WithSentenceEnds(tokens);
  return Render(tokens, rules.automatic);
}

}  // namespace vn::speechd
