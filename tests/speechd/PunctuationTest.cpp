/*
 * Checks how recognized words become written text under two independent rules, and how gaps in
 * word times become pauses. In the table test, Said turns a line of text into words with pause
 * flags, and Punctuate's result is compared with the expected string. The timing test gets its
 * flags from WordsWithPauses instead, then passes the words to Punctuate too, joining both steps.
 */
#include <gtest/gtest.h>

#include "speechd/Punctuation.h"

namespace vn::speechd {
namespace {

// The first flag turns on automatic punctuation, the second spoken marks.
constexpr PunctuationRules kNone{false, false};
constexpr PunctuationRules kAutomatic{true, false};
constexpr PunctuationRules kSpoken{false, true};
constexpr PunctuationRules kBoth{true, true};

// A transcript with "|" where the speaker paused long enough to end a sentence.
std::vector<SpokenWord> Said(std::string_view text) {
  std::vector<SpokenWord> words;
  // Carried to the next real word and then cleared: "milk | out" flags only "out". Repeated bars
  // count once, and a bar at the end has no effect.
  bool pause = false;
  for (const SpokenWord& w : WordsOf(text)) {
    if (w.word == "|") {
      pause = true;
      continue;
    }
    words.push_back({w.word, pause});
    pause = false;
  }
  return words;
}

// With spoken marks alone, the first letter and the ending stay as said. The automatic rule goes
// by how a sentence opens: "where is the key" gets a question mark, "the key is where" a full
// stop. With both, a spoken mark replaces the one a pause would bring, and a new paragraph ends
// the sentence with a full stop where a new line does not.
TEST(Punctuation, SetsTheWordsAsAWriterWould) {
  struct Case {
    const char* said;
    PunctuationRules rules;
    const char* written;
  } cases[] = {
      // Neither rule: today's transcript, spoken marks and pauses included.
      {"buy milk comma i'm | out", kNone, "buy milk comma i'm out"},
      {"", kBoth, ""},

      {"buy milk comma eggs and bread", kSpoken, "buy milk, eggs and bread"},
      {"stop period then go", kSpoken, "stop. Then go"},
      {"stop full stop then go", kSpoken, "stop. Then go"},
      {"really question mark yes exclamation mark no exclamation point", kSpoken,
       "really? Yes! No!"},
      {"list colon milk semi colon eggs semicolon bread", kSpoken, "list: milk; eggs; bread"},
      {"milk dash the good kind", kSpoken, "milk - the good kind"},
      {"milk new line eggs new paragraph bread", kSpoken, "milk\nEggs\n\nBread"},
      {"he said open quote hello close quote and left", kSpoken, "he said \"hello\" and left"},
      {"milk open bracket two litres close bracket", kSpoken, "milk (two litres)"},
      // Nothing before a comma to sit on.
      {"comma then milk", kSpoken, "then milk"},
      // Words that only start a spoken mark stay words.
      {"a new car and a full tank", kSpoken, "a new car and a full tank"},
      // Without the spoken rule the marks' names are words.
      {"buy milk comma eggs", kAutomatic, "Buy milk comma eggs."},

      {"buy milk", kAutomatic, "Buy milk."},
      {"i think i'm late and i'll call i've i'd", kAutomatic,
       "I think I'm late and I'll call I've I'd."},
      {"is it raining", kAutomatic, "Is it raining?"},
      {"where is the key", kAutomatic, "Where is the key?"},
      {"the key is where", kAutomatic, "The key is where."},
      {"see you on thursday in may", kAutomatic, "See you on Thursday in may."},
      {"buy milk | what time is it | call mum", kAutomatic, "Buy milk. What time is it? Call mum."},
      // A spoken mark ends the sentence itself, before or after a pause.
      {"buy milk period | call mum", kBoth, "Buy milk. Call mum."},
      {"buy milk | comma eggs", kBoth, "Buy milk, eggs."},
      {"is it late question mark", kBoth, "Is it late?"},
      {"do it now exclamation mark", kBoth, "Do it now!"},
      {"can you come comma please", kBoth, "Can you come, please?"},
      {"buy milk comma", kBoth, "Buy milk,"},
      {"buy milk new paragraph why not", kBoth, "Buy milk.\n\nWhy not?"},
      {"buy milk new line eggs", kBoth, "Buy milk\nEggs."},
      {"he said open quote is it close quote", kBoth, "He said \"is it\"."},
      {"open quote hello close quote | she said", kBoth, "\"Hello\". She said."},
      {"so i said comma i'm in", kBoth, "So I said, I'm in."},
  };
  for (const Case& c : cases) EXPECT_EQ(Punctuate(Said(c.said), c.rules), c.written) << c.said;
}

TEST(Punctuation, PausesComeFromGapsBetweenTheDecodersWords) {
  // Each gap runs from one word's end to the next one's start. Held as doubles, 1.40 - 0.80 comes
  // out slightly under 0.6, so the third row also needs a comparison that allows for rounding.
  const std::vector<WordTiming> timed = {
      {"buy", 0.10, 0.30},
      {"milk", 0.30, 0.80},  // joined
      {"call", 1.40, 1.70},  // after exactly 0.6 s
      {"mum", 2.29, 2.60},   // after 0.59 s
  };
  const std::vector<SpokenWord> words = WordsWithPauses(timed);
  ASSERT_EQ(words.size(), 4u);
  // The first word has no word before it to leave a gap.
  EXPECT_FALSE(words[0].pauseBefore);
  EXPECT_FALSE(words[1].pauseBefore);
  EXPECT_TRUE(words[2].pauseBefore);
  EXPECT_FALSE(words[3].pauseBefore);
  // The single pause makes two sentences; the 0.59 s gap before "mum" leaves its sentence whole.
  EXPECT_EQ(Punctuate(words, kAutomatic), "Buy milk. Call mum.");
}

}  // namespace
}  // namespace vn::speechd
