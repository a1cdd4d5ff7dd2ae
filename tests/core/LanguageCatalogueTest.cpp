/*
 * Tests the way from .po text to the language table: ParseCatalogue reads one text into a
 * Catalogue, and FillLanguageTable merges a set of them into a Lang. The tests build small
 * catalogues from Header and an entry or two, then read the table back through own, which gives a
 * language's own text, and w or label, which fall back to English. Failures are compared by their
 * whole message, so the wording, file names and line numbers of CatalogueError are part of what is
 * fixed here. One test reads the real asset catalogues instead and compares them with the built-in
 * table.
 */
#include "core/LanguageCatalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vn {
namespace {

// The asset test reads these files when it runs, so the source tree must still be there.
const std::filesystem::path kCatalogues = std::filesystem::path(VN_SOURCE_DIR) / "assets/i18n";

std::string Header(const std::string& language) {
  return "msgid \"\"\nmsgstr \"\"\n\"Language: " + language +
         "\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
}

// English (United Kingdom) with two cells, the table's cells in these tests.
const std::string kEnglish = Header("en_GB") +
                             "\nmsgctxt \"2.10\"\nmsgid \"Save\"\nmsgstr \"Save\"\n"
                             "\nmsgctxt \"1.5\"\nmsgid \"Press\\n\\\"Start\\\"\"\n"
                             "msgstr \"\"\n\"Press\\n\"\n\"\\\"Start\\\"\"\n";

// Names the texts c0.po, c1.po and so on by position, since size() is taken before the new element
// is added. The expected messages refer to these names, so reordering the texts of a case changes
// its message.
std::vector<Catalogue> Parse(const std::vector<std::string>& texts) {
  std::vector<Catalogue> catalogues;
  for (const std::string& text : texts)
    catalogues.push_back(ParseCatalogue(text, "c" + std::to_string(catalogues.size()) + ".po"));
  return catalogues;
}

TEST(LanguageCatalogue, EveryCatalogueOfTheAssetsReadsIntoTheTable) {
  const std::vector<Catalogue> catalogues = ReadCatalogues(kCatalogues);
  // Without this stop, an empty folder would let the loop below pass without checking anything.
  ASSERT_FALSE(catalogues.empty());
  for (const Catalogue& c : catalogues)
    EXPECT_EQ(c.name, std::string(CatalogueCode(c.language)) + ".po")
        << "the file is named by its Language";
  Lang fromFiles;
  ASSERT_NO_THROW(FillLanguageTable(fromFiles, catalogues));
  // What the program was built with is what the files say.
  Lang builtIn;
  FillLanguageTable(builtIn);
  // Comparing own rather than w below matters: w would hide a missing translation on one side
  // behind the English text.
  EXPECT_EQ(fromFiles.filledCells(), builtIn.filledCells());
  for (int l = 1; l <= kLanguageCount; ++l)
    for (int g = 0; g < 5; ++g)
      for (int i = 0; i < Lang::kSize; ++i)
        ASSERT_EQ(fromFiles.own(l, g, i), builtIn.own(l, g, i)) << l << " " << g << "." << i;
}

// Covers escapes and continuation lines: the English msgstr of 1.5 is split over three quoted
// pieces that must join into one text. The first argument of w is the language, found from the
// header and not from the position: Russian is 1 although its text comes second.
TEST(LanguageCatalogue, ReadsTextsExactly) {
  Lang table;
  FillLanguageTable(table, Parse({kEnglish, Header("ru") + "\nmsgctxt \"2.10\"\nmsgid \"Save\"\n"
                                                           "msgstr \"Сохранить\\tтаб \\\\ \"\n"}));
  EXPECT_EQ(table.w(2, 1, 5), "Press\n\"Start\"");
  EXPECT_EQ(table.w(1, 2, 10), "Сохранить\tтаб \\ ");
}

// A cell counts as untranslated in two ways: its msgstr is empty, or the entry is marked fuzzy,
// even though \"Drücken\" is there. In both, own stays empty and w gives the English text.
TEST(LanguageCatalogue, UntranslatedAndFuzzyCellsShowTheEnglishText) {
  Lang table;
  FillLanguageTable(
      table,
      Parse({kEnglish, Header("de") + "\nmsgctxt \"2.10\"\nmsgid \"Save\"\nmsgstr \"\"\n"
                                      "\n#, fuzzy\nmsgctxt \"1.5\"\n"
                                      "msgid \"Press\\n\\\"Start\\\"\"\nmsgstr \"Drücken\"\n"}));
  EXPECT_EQ(table.own(3, 2, 10), "");
  EXPECT_EQ(table.w(3, 2, 10), "Save");
  EXPECT_EQ(table.own(3, 1, 5), "");
  EXPECT_EQ(table.w(3, 1, 5), "Press\n\"Start\"");
}

TEST(LanguageCatalogue, FormatErrorsNameFileAndLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const std::string de = Header("de");  // four lines
  const Case cases[] = {
      {"unclosed quote", de + "msgctxt \"2.10\"\nmsgid \"Save\nmsgstr \"x\"\n",
       "c0.po:6: a text is not in quotes"},
      {"unescaped quote", de + "msgctxt \"2.10\"\nmsgid \"Sa\"ve\"\nmsgstr \"x\"\n",
       "c0.po:6: a quote inside a text is not escaped"},
      {"unknown escape", de + "msgctxt \"2.10\"\nmsgid \"Save\"\nmsgstr \"\\q\"\n",
       "c0.po:7: unknown escape \\q"},
      {"msgid without msgstr", de + "msgctxt \"2.10\"\nmsgid \"Save\"\n\nmsgctxt \"1.5\"\n",
       "c0.po:5: msgid without msgstr"},
      {"file ends before msgstr", de + "msgctxt \"2.10\"\nmsgid \"Save\"\n",
       "c0.po:5: msgid without msgstr"},
      {"unknown keyword", de + "msgctx \"2.10\"\n", "c0.po:5: unknown keyword 'msgctx'"},
      {"plural", de + "msgid \"a\"\nmsgid_plural \"b\"\n", "c0.po:6: plural forms are not used"},
      {"no cell", de + "msgctxt \"2:10\"\nmsgid \"Save\"\nmsgstr \"x\"\n",
       "c0.po:5: '2:10' is no cell"},
      {"label name not in lower case",
       de + "msgctxt \"Search.placeholder\"\nmsgid \"Save\"\nmsgstr \"x\"\n",
       "c0.po:5: 'Search.placeholder' is no cell"},
      {"cell outside the table", de + "msgctxt \"2.50\"\nmsgid \"Save\"\nmsgstr \"x\"\n",
       "c0.po:5: '2.50' is no cell"},
      {"entry without context", de + "msgid \"Save\"\nmsgstr \"x\"\n",
       "c0.po:5: an entry without msgctxt names no cell"},
      {"cell twice",
       de + "msgctxt \"2.10\"\nmsgid \"Save\"\nmsgstr \"x\"\nmsgctxt \"2.10\"\nmsgid "
            "\"Save\"\nmsgstr \"y\"\n",
       "c0.po:8: cell 2.10 given twice"},
      {"no header", "msgctxt \"2.10\"\nmsgid \"Save\"\nmsgstr \"x\"\n",
       "c0.po:1: the header entry must come first"},
      {"empty file", "", "c0.po:1: no header entry"},
      {"unknown language", Header("xx"), "c0.po:1: no language has the code 'xx'"},
      {"no language", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n",
       "c0.po:1: the header names no Language"},
      {"not UTF-8",
       "msgid \"\"\nmsgstr \"Language: de\\nContent-Type: text/plain; charset=KOI8-R\\n\"\n",
       "c0.po:1: the header's Content-Type is not charset=UTF-8"},
  };
  for (const Case& c : cases) {
    // Caught by hand instead of with EXPECT_THROW, because the message is compared too.
    // ADD_FAILURE does not end the test, so the remaining cases still run.
    try {
      ParseCatalogue(c.text, "c0.po");
      ADD_FAILURE() << c.what << ": read without an error";
    } catch (const CatalogueError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
}

// These texts parse well on their own; the errors appear only when the catalogues are compared
// with each other, so the messages name files but no lines.
TEST(LanguageCatalogue, CatalogueThatDisagreesWithTheEnglishOneFillsNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    const char* message;
  };
  const std::string deSave =
      Header("de") + "msgctxt \"2.10\"\nmsgid \"Save\"\nmsgstr \"Speichern\"\n";
  const Case cases[] = {
      {"cell the table does not have",
       {kEnglish, Header("de") + "msgctxt \"2.11\"\nmsgid \"Close\"\nmsgstr \"Schließen\"\n"},
       "c1.po: cell 2.11 is not one of c0.po"},
      {"msgid that is not the English text",
       {kEnglish, Header("de") + "msgctxt \"2.10\"\nmsgid \"Saved\"\nmsgstr \"Speichern\"\n"},
       "c1.po: the msgid of cell 2.10 is not the English text of c0.po"},
      {"a language twice", {kEnglish, deSave, deSave}, "c2.po: a second catalogue of de"},
      {"no English catalogue", {deSave}, "no catalogue of English (United Kingdom), en_GB.po"},
  };
  for (const Case& c : cases) {
    Lang table;
    // A marker in a language that no case supplies. After the error it must be the only filled
    // cell, which shows that the fill neither cleared the table nor wrote part of the catalogues,
    // not even the valid English one.
    table.Set(5, 2, 10, "kept");
    try {
      FillLanguageTable(table, Parse(c.texts));
      ADD_FAILURE() << c.what << ": filled without an error";
    } catch (const CatalogueError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
    EXPECT_EQ(table.filledCells(), 1u) << c.what;
    EXPECT_EQ(table.own(5, 2, 10), "kept") << c.what;
  }
}

// German translates only one of two labels, so the other falls back alone. Language 7 has no
// catalogue here and gets English as well, while a name that English lacks too gives an empty
// text.
TEST(LanguageCatalogue, NamedLabelsFallBackToEnglishOneByOne) {
  const std::string english = Header("en_GB") +
                              "msgctxt \"trash.undo\"\nmsgid \"Undo\"\nmsgstr \"Undo\"\n"
                              "msgctxt \"trash.days\"\nmsgid \"%d d\"\nmsgstr \"%d d\"\n";
  Lang table;
  FillLanguageTable(table, Parse({english, Header("de") + "msgctxt \"trash.days\"\n"
                                                          "msgid \"%d d\"\nmsgstr \"%d T.\"\n"}));
  EXPECT_EQ(table.label(3, "trash.days"), "%d T.");
  EXPECT_EQ(table.label(3, "trash.undo"), "Undo");
  EXPECT_EQ(table.label(7, "trash.undo"), "Undo");
  EXPECT_EQ(table.label(3, "trash.none"), "");
  // Labels are no cells of the numbered table.
  EXPECT_EQ(table.filledCells(), 0u);
}

TEST(LanguageCatalogue, ObsoleteEntriesAndCommentsAreSkipped) {
  Lang table;
  FillLanguageTable(table, Parse({kEnglish + "\n# translator's note\n#~ msgctxt \"2.11\"\n"
                                             "#~ msgid \"Close\"\n#~ msgstr \"Close\"\n"}));
  // Only the two cells of kEnglish count; reading the obsolete 2.11 entry would make it three.
  EXPECT_EQ(table.filledCells(), 2u);
}

}  // namespace
}  // namespace vn
