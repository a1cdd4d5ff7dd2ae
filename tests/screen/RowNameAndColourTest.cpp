/*
 * Runs tables of inputs and expected results through the small functions behind the rows, without
 * starting a screen: row numbers to names and back, colours by index, the colour after a tap, and
 * note titles. Values outside the normal range are included, since they must give a defined result
 * too.
 */
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "screen/NoteTitle.h"
#include "screen/Palette.h"
#include "screen/RowName.h"
#include "screen/UI.h"

namespace vn::test {
namespace {

TEST(GetName, PadsToFourDigitsAndReadsBackWithEveryLeadingDigit) {
  struct Case {
    int index;
    const char* name;
  } cases[] = {
      {0, "0000"},    {7, "0007"},    {9, "0009"},      {10, "0010"},     {42, "0042"},
      {99, "0099"},   {100, "0100"},  {123, "0123"},    {999, "0999"},    {1000, "1000"},
      {1234, "1234"}, {9999, "9999"}, {10000, "10000"}, {12345, "12345"}, {INT_MAX, "2147483647"}};
  for (const auto& c : cases) {
    EXPECT_EQ(UI::GetName(c.index), c.name);
    // Reading stops at the first character that is not a digit, so the 1 closing "Cat1" does not
    // join the index.
    for (const char* part : {"", "Category", "Color", "Edit", "Delete", "Cat1"})
      EXPECT_EQ(RowIndex(UI::GetName(c.index) + part), c.index) << c.name << part;
  }
}

// 2147483648 is one more than INT_MAX and yields -1 instead of wrapping. A template's plain "Cat1"
// gives -1 too, so its place as entry 0 cannot be read from its name.
TEST(RowIndex, NamesWithoutALeadingNumberAddressNoEntry) {
  for (const char* name :
       {"", "Cat1", "Category", "btnMain", "-1Delete", "2147483648Color", "99999999999999Edit"})
    EXPECT_EQ(RowIndex(name), -1) << name;
}

TEST(SetColors, FourPaletteColoursAndWhiteForEveryOtherIndex) {
  struct Case {
    int index;
    float r, g, b;
  } cases[] = {{1, 250, 29, 35},    {2, 234, 91, 12},     {3, 104, 136, 22},
               {4, 92, 43, 113},    {0, 255, 255, 255},   {5, 255, 255, 255},
               {-1, 255, 255, 255}, {100, 255, 255, 255}, {INT_MIN, 255, 255, 255}};
  for (const auto& c : cases) {
    const platform::Color expected{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
    EXPECT_EQ(UI::SetColors(c.index), expected) << c.index;
  }
  // The loop divides by 255 itself, so one channel is also pinned to a literal: 250 / 255.
  EXPECT_EQ(UI::SetColors(1).r, 0.98039216f);
}

// INT_MAX has to give 0, so the range must be checked before adding one, which would overflow.
TEST(NextColor, TapsCycleThroughThePaletteAndOutOfRangeValuesComeBack) {
  struct Case {
    int before, after;
  } cases[] = {{0, 1}, {1, 2}, {3, 4}, {4, 0}, {5, 0}, {7, 0}, {-3, -2}, {-1, 0}, {INT_MAX, 0}};
  for (const auto& c : cases) EXPECT_EQ(NextColor(c.before), c.after) << c.before;
}

TEST(NoteTitle, TypedTitleElseTheTextCutToTwentyUnitsFromTwentyTwoOn) {
  // Both cuts end at byte 40: 20 letters of one unit and two bytes, or 10 emoji of two units and
  // four bytes.
  const std::string cyrillic22 = "абвгдеёжзийклмнопрстуф";  // 22 letters, two bytes each
  const std::string emoji11 = "😀😀😀😀😀😀😀😀😀😀😀";                // 22 UTF-16 units
  struct Case {
    std::string txt, ttl, title;
  } cases[] = {
      {"123456789012345678901", "", "123456789012345678901"},  // 21: whole text
      {"1234567890123456789012", "", "12345678901234567890"},  // 22: first 20
      {"hello", "", "hello"},
      {"", "", ""},
      {"1234567890123456789012345", "My own, rather long title of note",
       "My own, rather long title of note"},
      {"text", " ", " "},
      {cyrillic22, "", cyrillic22.substr(0, 40)},
      {emoji11, "", emoji11.substr(0, 40)},
      // The character on units 20 and 21 is not cut in half.
      {"1234567890123456789😀xy", "", "1234567890123456789"},
  };
  for (const auto& c : cases) EXPECT_EQ(NoteTitle(c.txt, c.ttl), c.title) << c.txt;
}

}  // namespace
}  // namespace vn::test
