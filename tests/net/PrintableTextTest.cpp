/*
 * Runs a table of byte strings through PrintableText and compares each result with the exact text
 * expected.
 */
#include <gtest/gtest.h>

#include "platform/net/PrintableText.h"

namespace vn::platform {
namespace {

TEST(PrintableText, EscapesWhatDrivesATerminalAndCutsOnCharacters) {
  struct Case {
    const char* what;
    // A std::string and not a char pointer, because one input has a NUL inside and passes its
    // length of 9.
    std::string in;
    // Counts input bytes. With a limit of 3, "ab" plus a two-byte letter keeps just "ab", since
    // the letter would end at byte 4; the note then gives the whole input's length, 4 bytes.
    std::size_t longest;
    std::string out;
  } cases[] = {
      {"plain and UTF-8 pass", "caf\u00e9 \u65e5\u672c \U0001F600", 100,
       "caf\u00e9 \u65e5\u672c \U0001F600"},
      {"C0 controls and DEL", std::string("a\x1b[2J\x07\x7f\0z", 9), 100,
       "a\\x1b[2J\\x07\\x7f\\x00z"},
      {"line breaks and tabs", "a\r\nb\tc", 100, "a\\r\\nb\\tc"},
      {"C1 control (CSI) as UTF-8",
       "a\xc2\x9b"
       "2J",
       100, "a\\xc2\\x9b2J"},
      {"stray continuation and bad lead", "\x80\xff", 100, "\\x80\\xff"},
      {"overlong slash", "\xc0\xaf", 100, "\\xc0\\xaf"},
      {"surrogate half", "\xed\xa0\x80", 100, "\\xed\\xa0\\x80"},
      {"truncated sequence at the end", "ok\xe6\x97", 100, "ok\\xe6\\x97"},
      {"cut before a character that does not fit", "ab\u00e9", 3, "ab... (4 bytes)"},
      {"cut exactly at the end keeps all", "abc", 3, "abc"},
      {"cut counts input bytes, not escapes", "\x01\x02\x03", 2, "\\x01\\x02... (3 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableText(c.in, c.longest), c.out) << c.what;
}

}  // namespace
}  // namespace vn::platform
