#include "core/Lang.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vn {
namespace {

constexpr std::array<int, 18> kTranslated = {1,  2,  3,  4,  5,  8,  10, 13, 16,
                                             26, 27, 28, 33, 37, 39, 40, 42, 43};

bool IsTranslated(int language) {
  for (int l : kTranslated)
    if (l == language) return true;
  return false;
}

// Which cells the table is meant to hold, written out from the rules rather than from the data.
bool IsListedCell(int l, int g, int i) {
  if (!IsTranslated(l)) return false;
  switch (g) {
    case 1:
      return i == 0 || i == 1 || (i >= 3 && i <= 6);
    case 2:
      return i >= 0 && i <= 31;
    case 3:
      return (l == 1 || l == 2) && i >= 12 && i <= 19;
    case 4:
      return l != 33 && (i == 0 || i == 1);
    default:
      return false;
  }
}

class LanguageTableTest : public ::testing::Test {
 protected:
  void SetUp() override { FillLanguageTable(table_); }
  Lang table_;
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (;;) {
    auto nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    unsigned cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr unsigned kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

struct QuotedCell {
  int language;
  int group;
  int item;
  const char* text;
};

// The fixed texts of languages 1 and 2, exactly as they must appear on screen.
constexpr QuotedCell kQuoted[] = {
    {2, 1, 0, "Categories"},
    {2, 1, 1, "Notes"},
    {2, 1, 3, "Speech Recognition failed with error: "},
    {2, 1, 4, "Speech Recognition succeeded! Words are no detected."},
    {2, 1, 5, "Press the 'Start recording ' button and start talking."},
    {2, 1, 6, "There is a speech recognition."},
    {2, 2, 0, "Add category"},
    {2, 2, 1, "Add note"},
    {2, 2, 2, "Create a note"},
    {2, 2, 3, "Stop"},
    {2, 2, 4, "Recognition error"},
    {2, 2, 5, "Edit"},
    {2, 2, 6, "Create a category"},
    {2, 2, 7, "Choose the language"},
    {2, 2, 8, "Start recording"},
    {2, 2, 9, "Cancel"},
    {2, 2, 10, "Save"},
    {2, 2, 11, "Close"},
    {2, 2, 12, "Enter the category name"},
    {2, 2, 13, "Title of note\n (optional)"},
    {2, 2, 14, "Language"},
    {2, 2, 15, "Save note"},
    {2, 3, 12, "Favorite poems"},
    {2, 3, 13, "For notes"},
    {2, 4, 0, "Do you really want to quit?"},
    {2, 4, 1, "Quit"},
    // the app's own labels, as the settings window and the share sheet showed them before
    {2, 2, 19, "Information"},
    {2, 2, 20, "Total requests:"},
    {2, 2, 21, "Offline recognition (not running)"},
    {2, 2, 22, "Offline recognition on this device (English)"},
    {2, 2, 23, "Speech service at "},
    {2, 2, 24, "Copy"},
    {2, 2, 25, "Save as text…"},
    {2, 2, 26, "E-mail"},
    {1, 2, 19, "Информация"},
    {1, 2, 20, "Всего запросов:"},

    {1, 1, 0, "Категории"},
    {1, 1, 1, "Заметки"},
    {1, 1, 3, "Ошибка при распознавании речи: "},
    {1, 1, 4, "Распознавание речи завершено. Не удалось распознать ни одно слово."},
    {1, 1, 5, "Нажмите на кнопку\n 'Начать запись'\n и начните говорить."},
    {1, 1, 6, "Идет распознавание речи."},
    {1, 2, 0, "Добавить категорию"},
    {1, 2, 1, "Добавить заметку"},
    {1, 2, 2, "Создание заметки"},
    {1, 2, 3, "Остановить"},
    {1, 2, 4, "Ошибка распознавания"},
    {1, 2, 5, "Редактирование"},
    {1, 2, 6, "Создание категории"},
    {1, 2, 7, "Выберите язык"},
    {1, 2, 8, "Начать запись"},
    {1, 2, 9, "Отмена"},
    {1, 2, 10, "Сохранить"},
    {1, 2, 11, "Закрыть"},
    {1, 2, 12, "Введите название категории"},
    {1, 2, 13, "Название заметки\n(необязательно)"},
    {1, 2, 14, "Язык"},
    {1, 2, 15, "Сохранить заметку"},
    {1, 3, 12, "Любимые стихи"},
    {1, 3, 13, "Для заметок"},
    {1, 4, 0, "Вы действительно хотите выйти?"},
    {1, 4, 1, "Выход"},
};

TEST_F(LanguageTableTest, FixedTextsOfLanguagesOneAndTwoAreExact) {
  for (const auto& c : kQuoted) {
    SCOPED_TRACE(testing::Message()
                 << "cell [" << c.language << "," << c.group << "," << c.item << "]");
    EXPECT_EQ(table_.w(c.language, c.group, c.item), c.text);
  }
}

TEST_F(LanguageTableTest, ExactlyTheListedCellsAreFilled) {
  int filled = 0;
  for (int l = 0; l < Lang::kSize; ++l)
    for (int g = 0; g < Lang::kSize; ++g)
      for (int i = 0; i < Lang::kSize; ++i) {
        const bool has_text = !table_.own(l, g, i).empty();
        filled += has_text ? 1 : 0;
        EXPECT_EQ(has_text, IsListedCell(l, g, i)) << "cell [" << l << "," << g << "," << i << "]";
      }
  EXPECT_EQ(filled, 734);
}

TEST_F(LanguageTableTest, TranslatedRowsAreMarkedByTheirMainTitle) {
  for (int l = 1; l <= 43; ++l)
    EXPECT_EQ(table_.translated(l), IsTranslated(l)) << "language " << l;
}

// No label is ever blank: a cell a language has no text for shows the English (United Kingdom)
// one; a language's own texts stay its own.
TEST_F(LanguageTableTest, CellsWithoutTextShowTheEnglishOne) {
  struct Case {
    int language, group, item;
    const char* text;
  } cases[] = {
      {7, 2, 7, "Choose the language"},           // Afrikaans: no row at all
      {6, 2, 10, "Save"},                         // English (United States)
      {17, 1, 0, "Categories"},                   // English
      {33, 4, 0, "Do you really want to quit?"},  // Portuguese has no exit window texts
      {3, 3, 12, "Favorite poems"},               // German has no default notes
      {0, 2, 14, "Language"},                     // not chosen yet
      {3, 2, 7, "Sprache auswählen"},
      {1, 1, 2, ""},  // a cell English has no text for either
  };
  for (const auto& c : cases)
    EXPECT_EQ(table_.w(c.language, c.group, c.item), c.text)
        << "cell [" << c.language << "," << c.group << "," << c.item << "]";
}

TEST_F(LanguageTableTest, TranslatedRowsKeepTheRolesOfTheirCells) {
  for (int l : kTranslated) {
    SCOPED_TRACE(testing::Message() << "language " << l);
    // The failure text is appended straight after the prefix.
    const std::string& prefix = table_.w(l, 1, 3);
    ASSERT_GE(prefix.size(), 2u);
    EXPECT_EQ(prefix.substr(prefix.size() - 2), ": ");
    // The transcript placeholder names the start button as that button is labelled.
    const std::string& start_label = table_.w(l, 2, 8);
    EXPECT_NE(table_.w(l, 1, 5).find(start_label), std::string::npos)
        << table_.w(l, 1, 5) << " / " << start_label;
  }
}

TEST_F(LanguageTableTest, OtherTranslatedRowsAreNotLeftInEnglish) {
  constexpr std::array<std::array<int, 2>, 7> kCells = {
      {{1, 0}, {1, 3}, {1, 4}, {2, 7}, {2, 8}, {2, 12}, {4, 0}}};
  for (int l : kTranslated) {
    if (l == 2) continue;
    for (const auto& [g, i] : kCells) {
      if (table_.own(l, g, i).empty()) continue;  // Portuguese has no exit question
      EXPECT_NE(table_.own(l, g, i), table_.own(2, g, i))
          << "cell [" << l << "," << g << "," << i << "]";
    }
  }
}

TEST_F(LanguageTableTest, EveryTextIsValidUtf8) {
  for (int l = 0; l < Lang::kSize; ++l)
    for (int g = 0; g < Lang::kSize; ++g)
      for (int i = 0; i < Lang::kSize; ++i)
        EXPECT_TRUE(IsValidUtf8(table_.w(l, g, i))) << "cell [" << l << "," << g << "," << i << "]";
}

struct PoemShape {
  int language;
  int item;                // body; the title is item - 1
  size_t lines;            // line count once the trailing breaks are taken off
  std::set<size_t> blank;  // lines that separate stanzas
  std::string_view tail;   // line breaks after the last line
};

TEST_F(LanguageTableTest, DefaultNotePoemsHaveTheirShapes) {
  const PoemShape kShapes[] = {
      {2, 15, 4, {}, ""}, {2, 17, 9, {4}, ""}, {2, 19, 6, {}, ""},
      {1, 15, 7, {}, ""}, {1, 17, 4, {}, ""},  {1, 19, 9, {4}, "\n\n"},
  };
  for (const auto& s : kShapes) {
    SCOPED_TRACE(testing::Message() << "language " << s.language << " item " << s.item);
    const std::string& title = table_.w(s.language, 3, s.item - 1);
    EXPECT_FALSE(title.empty());
    EXPECT_EQ(title.find('\n'), std::string::npos);

    std::string body = table_.w(s.language, 3, s.item);
    ASSERT_GE(body.size(), s.tail.size());
    ASSERT_EQ(std::string_view(body).substr(body.size() - s.tail.size()), s.tail);
    body.resize(body.size() - s.tail.size());
    ASSERT_FALSE(body.empty());
    EXPECT_NE(body.back(), '\n');

    const auto lines = SplitLines(body);
    ASSERT_EQ(lines.size(), s.lines) << body;
    for (size_t n = 0; n < lines.size(); ++n) {
      if (s.blank.count(n))
        EXPECT_TRUE(lines[n].empty()) << "line " << n;
      else
        EXPECT_FALSE(lines[n].empty()) << "line " << n;
    }
  }
}

TEST(LanguageDisplayNamesTest, ListsTheFortyThreeNamesInOrder) {
  constexpr std::array<std::string_view, 43> kExpected = {
      "Русский",     "English (United Kingdom)",
      "German",      "French",
      "Ukrainian",   "English (United States)",
      "Afrikaans",   "Arabic (Saudi Arabia)",
      "Basque",      "Belarusian",
      "Bulgarian",   "Croatian",
      "Chinese",     "Czech",
      "Danish",      "Hindi",
      "English",     "Estonian",
      "Faroese",     "Finnish",
      "Greek",       "Hebrew",
      "Hungarian",   "Icelandic",
      "Indonesian",  "Italian",
      "Japanese",    "Korean",
      "Latvian",     "Lithuanian",
      "Norwegian",   "Polish",
      "Portuguese",  "Romanian",
      "Slovak",      "Slovenian",
      "Spanish",     "Swedish",
      "Thai",        "Turkish",
      "Vietnamese",  "Chinese (S)",
      "Chinese (T)",
  };
  const auto& names = LanguageDisplayNames();
  for (size_t p = 0; p < kExpected.size(); ++p)
    EXPECT_EQ(names[p], kExpected[p]) << "position " << p;
}

TEST_F(LanguageTableTest, ReadsOutsideTheTableAreEmpty) {
  constexpr std::array<std::array<int, 3>, 6> kOutside = {{
      {2, -1, 0},
      {2, 50, 0},
      {2, 1, -1},
      {2, 1, 50},
      {1000, 1000, 1000},
      {-50, -50, -50},
  }};
  for (const auto& [l, g, i] : kOutside)
    EXPECT_EQ(table_.w(l, g, i), "") << "[" << l << "," << g << "," << i << "]";
  // A language number outside the table has no texts of its own: English shows.
  for (int l : {-1, 50, 1000}) {
    EXPECT_EQ(table_.own(l, 1, 0), "") << l;
    EXPECT_EQ(table_.w(l, 1, 0), "Categories") << l;
  }
}

TEST_F(LanguageTableTest, FillingAgainGivesTheSameContent) {
  Lang fresh;
  FillLanguageTable(fresh);
  Lang twice;
  FillLanguageTable(twice);
  FillLanguageTable(twice);
  for (int l = 0; l < Lang::kSize; ++l)
    for (int g = 0; g < Lang::kSize; ++g)
      for (int i = 0; i < Lang::kSize; ++i) {
        ASSERT_EQ(fresh.w(l, g, i), table_.w(l, g, i)) << "[" << l << "," << g << "," << i << "]";
        ASSERT_EQ(twice.w(l, g, i), table_.w(l, g, i)) << "[" << l << "," << g << "," << i << "]";
      }
}

}  // namespace
}  // namespace vn
