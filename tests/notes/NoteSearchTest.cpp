#include "notes/NoteSearch.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/NotesTestSupport.h"

namespace vn {
namespace {

using test::MakeNote;

Category MakeCategory(const char* name, std::vector<Notes> notes) {
  Category category;
  category.name = name;
  category._Note = std::make_shared<std::vector<Notes>>(std::move(notes));
  return category;
}

// A few notes in several scripts; the expected hits below name them as (category, note).
NotesData Fixture() {
  NotesData data;
  data._Cat = std::make_shared<std::vector<Category>>(std::vector<Category>{
      MakeCategory("Shopping", {MakeNote("Milk", "buy milk and bread at the Café"),
                                MakeNote("Straße", "Große Straße 5, ask for Jürgen")}),
      MakeCategory("Работа", {MakeNote("Привет", "ещё позвонить Алёне"),
                              MakeNote("Мой план", "отчёт к пятнице")}),
      MakeCategory("日本語",
                   {MakeNote("買い物", "東京で牛乳を買う"), MakeNote("ｶﾀｶﾅ", "ＡＢＣ全角")}),
      MakeCategory("ไทย", {MakeNote("ตลาด", "ไปตลาดซื้อผลไม้"), MakeNote("עברית", "שָׁלוֹם עולם")}),
  });
  return data;
}

using Hits = std::vector<SearchHit>;

TEST(NoteSearch, FindsAcrossScriptsCaseAndAccents) {
  struct Case {
    const char* query;
    Hits expected;
  };
  const Case cases[] = {
      {"cafe", {{0, 0, false}}},
      {"CAFÉ", {{0, 0, false}}},
      {"café", {{0, 0, false}}},
      {"strasse", {{0, 1, true}}},     // ß folds to ss
      {"STRASSE 5", {{0, 1, false}}},  // "5" is only in the text
      {"jurgen", {{0, 1, false}}},
      {"привет", {{1, 0, true}}},
      {"ПРИВЕТ", {{1, 0, true}}},
      {"еще алене", {{1, 0, false}}},  // ё as е, words in any order
      {"алене еще", {{1, 0, false}}},
      {"отчет", {{1, 1, false}}},
      {"мои", {}},  // й is not и
      {"мой", {{1, 1, true}}},
      {"牛乳", {{2, 0, false}}},     // inside a run without spaces
      {"カタカナ", {{2, 1, true}}},  // half-width katakana
      {"abc", {{2, 1, false}}},      // full-width Latin
      {"全角", {{2, 1, false}}},
      {"ซื้อ", {{3, 0, false}}},
      {"ตลาด", {{3, 0, true}}},                    // title first, here the only one
      {"שלום", {{3, 1, false}}},                   // vowel points ignored
      {"работа", {{1, 0, false}, {1, 1, false}}},  // the category's name
      {"", {}},
      {"   ", {}},
      {"milk tea", {}},  // every word must be there
      {"zzz", {}},
  };
  NoteSearchIndex index;
  index.Sync(Fixture());
  for (const Case& c : cases) {
    EXPECT_EQ(index.Find(SearchWords(c.query)), c.expected) << c.query;
  }
}

TEST(NoteSearch, TitleMatchesComeFirstThenCategoryAndNoteOrder) {
  NotesData data;
  data._Cat = std::make_shared<std::vector<Category>>(std::vector<Category>{
      MakeCategory("A", {MakeNote("one", "call mum"), MakeNote("Call", "x")}),
      MakeCategory("B", {MakeNote("two", "recall it"), MakeNote("call back", "")}),
  });
  NoteSearchIndex index;
  index.Sync(data);
  EXPECT_EQ(index.Find(SearchWords("call")),
            (Hits{{0, 1, true}, {1, 1, true}, {0, 0, false}, {1, 0, false}}));
}

TEST(NoteSearch, NarrowingKeepsUpWithEditsAndWidening) {
  NotesData data = Fixture();
  NoteSearch search;
  search.Sync(data);
  EXPECT_EQ(search.Find("m"), (Hits{{0, 0, true}}));
  EXPECT_EQ(search.Find("b"), (Hits{{0, 0, false}, {2, 1, false}}));
  EXPECT_EQ(search.Find("mi"), (Hits{{0, 0, true}}));
  EXPECT_EQ(search.Find("mil"), (Hits{{0, 0, true}}));
  EXPECT_EQ(search.Find("mi"), (Hits{{0, 0, true}}));
  EXPECT_TRUE(search.Find("milq").empty());
  EXPECT_EQ(search.Find("mil"), (Hits{{0, 0, true}}));  // widened again: every note is looked at

  // An edit that adds the word elsewhere shows up, and one that takes it away drops the note.
  (*data._Cat)[1]._Note->at(1).fulltext = "milk for the office";
  EXPECT_TRUE(search.Sync(data));
  EXPECT_EQ(search.Find("mil"), (Hits{{0, 0, true}, {1, 1, false}}));
  (*data._Cat)[0]._Note->at(0).shorttext = "Dairy";
  (*data._Cat)[0]._Note->at(0).fulltext = "cheese";
  search.Sync(data);
  EXPECT_EQ(search.Find("mil"), (Hits{{1, 1, false}}));
  EXPECT_FALSE(search.Sync(data));
}

TEST(NoteSearch, SyncFollowsNotesAndCategoriesPutInAndTakenOut) {
  NotesData data = Fixture();
  NoteSearchIndex index;
  index.Sync(data);
  auto& shopping = *(*data._Cat)[0]._Note;
  shopping.erase(shopping.begin());
  index.Sync(data);
  EXPECT_EQ(index.Find(SearchWords("strasse")), (Hits{{0, 0, true}}));
  EXPECT_TRUE(index.Find(SearchWords("cafe")).empty());

  shopping.insert(shopping.begin(), MakeNote("Eggs", "a dozen"));
  index.Sync(data);
  EXPECT_EQ(index.Find(SearchWords("strasse")), (Hits{{0, 1, true}}));
  EXPECT_EQ(index.Find(SearchWords("dozen")), (Hits{{0, 0, false}}));

  data._Cat->erase(data._Cat->begin());
  index.Sync(data);
  EXPECT_EQ(index.Find(SearchWords("牛乳")), (Hits{{1, 0, false}}));
  (*data._Cat)[0].name = "Office";
  index.Sync(data);
  EXPECT_EQ(index.Find(SearchWords("office")), (Hits{{0, 0, false}, {0, 1, false}}));

  data._Cat.reset();
  index.Sync(data);
  EXPECT_TRUE(index.Find(SearchWords("office")).empty());
}

TEST(NoteSearch, FindsAWordAtEveryPlaceOfALongText) {
  // Long texts are searched sixteen bytes at a time: the word at every offset, across the block
  // edges and at the very end, and near misses with the word's first and last letters.
  for (std::size_t before = 0; before < 40; ++before) {
    for (std::size_t after : {0u, 1u, 15u, 16u, 17u}) {
      const std::string text = std::string(before, 'x') + "wo-rd w--d" + std::string(after, 'y');
      NotesData data;
      data._Cat = std::make_shared<std::vector<Category>>(std::vector<Category>{
          MakeCategory("c", {MakeNote("", "wd"), MakeNote("", text.c_str())})});
      NoteSearchIndex index;
      index.Sync(data);
      EXPECT_EQ(index.Find({"w--d"}), (Hits{{0, 1, false}})) << before << " " << after;
      EXPECT_TRUE(index.Find({"word"}).empty()) << before << " " << after;
    }
  }
}

TEST(NoteSearch, AbsentTextsAndBrokenBytesMatchNothingButDoNotFail) {
  NotesData data;
  Notes empty;
  Notes broken = MakeNote("ok", "bad \xff\xfe bytes");
  data._Cat = std::make_shared<std::vector<Category>>(std::vector<Category>{Category{}});
  (*data._Cat)[0]._Note = std::make_shared<std::vector<Notes>>(std::vector<Notes>{empty, broken});
  NoteSearchIndex index;
  index.Sync(data);
  EXPECT_EQ(index.Find(SearchWords("bytes")), (Hits{{0, 1, false}}));
  EXPECT_EQ(index.Find(SearchWords("\xff")), (Hits{{0, 1, false}}));  // both read as U+FFFD
}

TEST(NoteSearch, SnippetSetsTheFirstMatchApart) {
  struct Case {
    const char* text;
    const char* query;
    std::size_t width;
    const char* expected;
  };
  const Case cases[] = {
      {"buy milk and bread", "MILK", 60, "buy «milk» and bread"},
      {"buy milk and bread", "bread milk", 60, "buy «milk» and bread"},  // the earliest
      {"Große Straße", "strasse", 60, "Große «Straße»"},
      {"ещё позвонить", "еще", 60, "«ещё» позвонить"},
      {"Cafe\u0301 noir", "cafe", 60, "«Cafe\u0301» noir"},  // the accent stays on its letter
      {"東京で牛乳を買う", "牛乳", 60, "東京で«牛乳»を買う"},
      {"line one\nline two", "two", 60, "line one line «two»"},
      {"0123456789 abcdefghij KEY 0123456789 abcdefghij", "key", 12, "…ij «KEY» 01234…"},
      {"no match here at all", "zzz", 8, "no match…"},
      {"", "zzz", 8, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchSnippet(c.text, SearchWords(c.query), c.width), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace vn
