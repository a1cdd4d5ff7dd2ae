/*
 * Compares the writer's output byte for byte with expected documents, and checks that reading it
 * back gives the same records. Builders put a category or note into otherwise default records, and
 * `InCategory` builds the matching text around it. The last test runs one chain of edits through
 * NotesXmlPieces and holds its joined output to WriteNotesXml after each step; its helpers copy
 * the arrays they change, so arrays outside the edit stay shared.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "NotesTestSupport.h"
#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"

namespace vn::test {
namespace {

// Stops before the root's closing bracket, so a case can go on with ` />` for an empty root or `>`
// for one with content.
const std::string kHead =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><NotesData "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";

NotesData OneCategory(Category category) {
  NotesData data;
  data._Cat = CategoryList({std::move(category)});
  return data;
}

NotesData OneNote(Notes note) {
  return OneCategory({0, 0, std::nullopt, NoteList({std::move(note)})});
}

std::string InCategory(const std::string& notes) {
  return kHead + "><_Cat><Category><menu>0</menu><color>0</color><_Note>" + notes +
         "</_Note></Category></_Cat></NotesData>";
}

// Absent and empty are written differently: an absent name leaves no element, an empty one gives
// `<name />`. An `&amp;` already in a note becomes `&amp;amp;`, so that it reads back as the same
// five characters.
TEST(NotesXmlWriter, WritesEachShapeExactly) {
  struct Case {
    const char* what;
    NotesData data;
    std::string bytes;
  } cases[] = {
      {"absent category array: empty root keeps the namespaces", {}, kHead + " />"},
      {"empty category array", NotesData{CategoryList({})}, kHead + "><_Cat /></NotesData>"},
      {"category without name or note array", OneCategory({2, 1, std::nullopt, nullptr}),
       kHead + "><_Cat><Category><menu>2</menu><color>1</color></Category></_Cat></NotesData>"},
      {"category with empty name and empty note array", OneCategory({0, 4, "", NoteList({})}),
       kHead + "><_Cat><Category><menu>0</menu><color>4</color><name /><_Note /></Category></_Cat>"
               "</NotesData>"},
      {"note with absent texts and extreme integers",
       OneNote({-2147483648, 2147483647, std::nullopt, std::nullopt}),
       InCategory("<Notes><menu>-2147483648</menu><color>2147483647</color></Notes>")},
      {"note with empty texts", OneNote({0, -1, "", ""}),
       InCategory("<Notes><menu>0</menu><color>-1</color><shorttext /><fulltext /></Notes>")},
      {"only &, < and > are escaped",
       OneNote({0, 0, "a&b<c>d", "\"q\" 'a'\t\r\n&amp; é 世 🙂"}),
       InCategory("<Notes><menu>0</menu><color>0</color><shorttext>a&amp;b&lt;c&gt;d</shorttext>"
                  "<fulltext>\"q\" 'a'\t\r\n&amp;amp; é 世 🙂</fulltext></Notes>")},
      {"NUL cannot be written and is dropped",
       OneNote({0, 0, std::string("a\0b", 3), std::nullopt}),
       InCategory("<Notes><menu>0</menu><color>0</color><shorttext>ab</shorttext></Notes>")},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteNotesXml(c.data), c.bytes) << c.what;
}

TEST(NotesXmlWriter, RoundTripKeepsEveryRecordAbsentAndEmptyApart) {
  NotesData data = MixedRecords();
  std::string bytes = WriteNotesXml(data);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1) << "the one inside a note";
  EXPECT_EQ(ReadNotesXml(bytes), data);
  EXPECT_EQ(WriteNotesXml(ReadNotesXml(bytes)), bytes);
}

TEST(NotesXmlWriter, CarriageReturnsReadBackAsLineFeeds) {
  // The writer leaves carriage returns raw and the reader turns them into line feeds, so
  // `c\rd\r\n\r\ne` becomes `c\nd\n\ne`: a lone CR and each CR LF pair count as one line end.
  NotesData typed = OneNote({0, 0, "a\r\nb", "c\rd\r\n\r\ne"});
  NotesData read = ReadNotesXml(WriteNotesXml(typed));
  const Notes& note = (*(*read._Cat)[0]._Note)[0];
  EXPECT_EQ(note.shorttext, "a\nb");
  EXPECT_EQ(note.fulltext, "c\nd\n\ne");
}

TEST(NotesXmlWriter, LargeDocumentRoundTrips) {
  NotesData data;
  data._Cat = CategoryList({});
  for (int c = 0; c < 20; ++c) {
    Category category{c, c % 5, "category " + std::to_string(c), NoteList({})};
    for (int n = 0; n < 50; ++n)
      category._Note->push_back({n, n % 5, "title " + std::to_string(n),
                                 std::string(static_cast<size_t>(n) * 7, 'x') + "<&>"});
    data._Cat->push_back(std::move(category));
  }
  EXPECT_EQ(ReadNotesXml(WriteNotesXml(data)), data);
}

// Copies made on the way to a changed entry, as the screen makes them.
std::vector<Category>* NewCategories(NotesData& d) {
  // Just the outer array is new; the copied categories still point at the same note arrays.
  d._Cat = std::make_shared<std::vector<Category>>(*d._Cat);
  return d._Cat.get();
}

// Category `c` must have a note array, since it is dereferenced. The outer array is copied first,
// because `_Note` has to be replaced in the new category and not in the one other holders still
// see.
Notes* EditedNote(NotesData& d, size_t c, size_t n) {
  Category& category = (*NewCategories(d))[c];
  category._Note = std::make_shared<std::vector<Notes>>(*category._Note);
  return &(*category._Note)[n];
}

// The kept-bytes writer against the whole-document writer, over a run of edits.
TEST(NotesXmlWriter, KeptPiecesGiveTheSameBytesAfterEveryEdit) {
  using Edit = void (*)(NotesData&);
  // Edits add up: each step starts from the records the step before left. Indexes therefore depend
  // on the order of the table.
  const struct {
    const char* what;
    Edit edit;
  } steps[] = {
      {"first save", [](NotesData&) {}},
      {"a note's text", [](NotesData& d) { EditedNote(d, 0, 0)->fulltext = "new <text> & more"; }},
      {"a category renamed, its notes kept",
       [](NotesData& d) { (*NewCategories(d))[0].name = "Renamed"; }},
      {"recoloured", [](NotesData& d) { (*NewCategories(d))[0].color = 1; }},
      {"menu value", [](NotesData& d) { (*NewCategories(d))[0].menu = -3; }},
      {"name made absent", [](NotesData& d) { (*NewCategories(d))[0].name.reset(); }},
      {"a category in front, the rest shifted",
       [](NotesData& d) {
         auto* c = NewCategories(d);
         c->insert(c->begin(), Category{0, 2, "Front", NoteList({{0, 1, "t", "b"}})});
       }},
      {"one note array under two names",
       [](NotesData& d) {
         auto* c = NewCategories(d);
         // A category copy shares its note array, so entries 1 and 4 now differ in name while
         // holding the same notes.
         Category copy = (*c)[1];
         copy.name = "Copy";
         c->push_back(copy);
       }},
      {"a note added to the emptied category",
       [](NotesData& d) {
         // Index 3 is the category that was third in `MixedRecords`, moved one place by the one
         // put in front.
         auto* c = NewCategories(d);
         (*c)[3]._Note = NoteList({{0, 0, "only", ""}});
       }},
      {"a category deleted", [](NotesData& d) { NewCategories(d)->erase(d._Cat->begin() + 1); }},
      {"every category deleted", [](NotesData& d) { d._Cat = CategoryList({}); }},
      {"categories again", [](NotesData& d) { d = MixedRecords(); }},
      {"category array absent", [](NotesData& d) { d._Cat.reset(); }},
      {"and back", [](NotesData& d) { d = MixedRecords(); }},
  };
  // One writer lives through all steps, so what it kept from an earlier save can be reused, or be
  // out of date, in the next.
  NotesXmlPieces pieces;
  NotesData data = MixedRecords();
  for (const auto& step : steps) {
    step.edit(data);
    EXPECT_EQ(pieces.Write(data).Joined(), WriteNotesXml(data)) << step.what;
  }
}

}  // namespace
}  // namespace vn::test
