#include <gtest/gtest.h>

#include "NotesTestSupport.h"
#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"

namespace vn::test {
namespace {

const std::string kBom = "\xEF\xBB\xBF";
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

NotesData Cats(std::vector<Category> categories) {
  return NotesData{CategoryList(std::move(categories))};
}

// One category holding the given notes, with defaults everywhere else.
NotesData Notes1(std::vector<Notes> notes) {
  return Cats({{0, 0, std::nullopt, NoteList(std::move(notes))}});
}

std::string InNote(const std::string& inner) {
  return "<NotesData><_Cat><Category><_Note><Notes>" + inner +
         "</Notes></_Note></Category></_Cat></NotesData>";
}

TEST(NotesXmlReader, FollowsTheReadingRules) {
  struct Case {
    const char* what;
    std::string text;
    NotesData expected;
  } cases[] = {
      {"with byte-order mark and declaration",
       kBom + kDecl +
           "<NotesData><_Cat><Category><menu>1</menu><color>2</color><name>n</name>"
           "</Category></_Cat></NotesData>",
       Cats({{1, 2, "n", nullptr}})},
      {"without byte-order mark",
       "<NotesData><_Cat><Category><name>n</name></Category></_Cat></NotesData>",
       Cats({{0, 0, "n", nullptr}})},
      {"indentation and line breaks between tags",
       kDecl + "\r\n<NotesData>\n  <_Cat>\n    <Category>\n      <color>3</color>\n      <_Note>\n"
               "        <Notes><shorttext>t</shorttext></Notes>\n      </_Note>\n    </Category>\n"
               "  </_Cat>\n</NotesData>\n",
       Cats({{0, 3, std::nullopt, NoteList({{0, 0, "t", std::nullopt}})}})},
      {"CR LF and lone CR read as LF", InNote("<fulltext>a\r\nb\rc\n\r\nd</fulltext>"),
       Notes1({{0, 0, std::nullopt, "a\nb\nc\n\nd"}})},
      {"white space only reads as empty; other text keeps its spaces",
       InNote("<shorttext> \t\r\n </shorttext><fulltext>  a \n</fulltext>"),
       Notes1({{0, 0, "", "  a \n"}})},
      {"empty elements in both forms", InNote("<shorttext /><fulltext></fulltext>"),
       Notes1({{0, 0, "", ""}})},
      {"missing elements keep their defaults", InNote(""), Notes1({{}})},
      {"children in any order",
       InNote("<fulltext>f</fulltext><color>2</color><shorttext>s</shorttext><menu>1</menu>"),
       Notes1({{1, 2, "s", "f"}})},
      {"unknown elements and attributes are skipped, even when they hold known names",
       "<NotesData version=\"9\"><extra><_Cat><Category /></_Cat></extra><_Cat a=\"b\">"
       "<Category><menu>1</menu><junk><menu>5</menu></junk></Category><Other /></_Cat>"
       "</NotesData>",
       Cats({{1, 0, std::nullopt, nullptr}})},
      {"empty arrays",
       "<NotesData><_Cat><Category><_Note /></Category><Category><_Note>\n</_Note>"
       "</Category></_Cat></NotesData>",
       Cats({{0, 0, std::nullopt, NoteList({})}, {0, 0, std::nullopt, NoteList({})}})},
      {"empty category array", "<NotesData><_Cat></_Cat></NotesData>", Cats({})},
      {"absent category array", kBom + kDecl + "<NotesData xmlns:xsd=\"x\" xmlns:xsi=\"y\" />", {}},
      {"integers with sign and surrounding white space",
       InNote("<menu> -12\n</menu><color>+7</color>"),
       Notes1({{-12, 7, std::nullopt, std::nullopt}})},
      {"32-bit limits", InNote("<menu>-2147483648</menu><color>2147483647</color>"),
       Notes1({{-2147483648, 2147483647, std::nullopt, std::nullopt}})},
      {"escapes, character references and CDATA",
       InNote("<shorttext>&amp;&lt;&gt;&quot;&apos;&#x41;&#66;</shorttext>"
              "<fulltext><![CDATA[<b> & ]]>tail</fulltext>"),
       Notes1({{0, 0, "&<>\"'AB", "<b> & tail"}})},
      {"a repeated element: the last one counts",
       InNote("<color>1</color><color>2</color><shorttext>a</shorttext><shorttext>b</shorttext>"),
       Notes1({{0, 2, "b", std::nullopt}})},
      {"elements in a namespace are not ours",
       "<NotesData><_Cat xmlns=\"urn:other\"><Category /></_Cat></NotesData>",
       {}},
      {"zeros after the end, as a crash may leave behind a file",
       "<NotesData><_Cat /></NotesData>" + std::string(3, '\0'), Cats({})},
      {"comments and processing instructions are skipped",
       "<!-- c --><NotesData><!-- c --><_Cat><?pi x?><Category><name>a<!-- c -->b</name>"
       "</Category></_Cat></NotesData><!-- c -->",
       Cats({{0, 0, "ab", nullptr}})},
  };
  for (const auto& c : cases) {
    try {
      EXPECT_EQ(ReadNotesXml(c.text), c.expected) << c.what;
    } catch (const NotesXmlError& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
    }
  }
}

TEST(NotesXmlReader, RejectsWhatIsNotANotesDocument) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // part of the error text
  } cases[] = {
      {"word in an integer", InNote("<menu>abc</menu>"), "not a 32-bit integer"},
      {"empty integer", InNote("<color />"), "not a 32-bit integer"},
      {"decimal fraction", InNote("<menu>1.5</menu>"), "not a 32-bit integer"},
      {"hexadecimal", InNote("<menu>0x10</menu>"), "not a 32-bit integer"},
      {"too large for 32 bits", InNote("<menu>2147483648</menu>"), "not a 32-bit integer"},
      {"two signs", InNote("<menu>+-1</menu>"), "not a 32-bit integer"},
      {"space inside", InNote("<menu>1 2</menu>"), "not a 32-bit integer"},
      {"category integer",
       "<NotesData><_Cat><Category><color>x</color></Category></_Cat></NotesData>",
       "not a 32-bit integer"},
      {"wrong root", kDecl + "<Notes><menu>1</menu></Notes>", "not <NotesData>"},
      {"root with a prefix", "<n:NotesData xmlns:n=\"urn:x\" />", "not <NotesData>"},
      {"root in a default namespace", "<NotesData xmlns=\"urn:x\"><_Cat /></NotesData>",
       "in a namespace"},
      {"mismatched tags", "<NotesData><_Cat></NotesData>", "not well-formed"},
      {"cut off", kBom + kDecl + "<NotesData><_Cat><Category><name>ab", "not well-formed"},
      {"two roots", "<NotesData /><NotesData />", "more than one root"},
      {"text after the root", "<NotesData />trailing", "text outside"},
      {"one character after the root", "<NotesData />x", "text outside"},
      {"a processing instruction without a target", "<? x?><NotesData />", "not well-formed"},
      {"text before the root", "x<NotesData />", "text outside"},
      {"declaration only", kBom + kDecl, "no root element"},
      {"not XML at all", "hello", "text outside"},
      {"empty", "", "no root element"},
  };
  for (const auto& c : cases) {
    try {
      ReadNotesXml(c.text);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const NotesXmlError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

// Elements nested far deeper than any notes file are read without running out of stack.
TEST(NotesXmlReader, DeepNestingIsSkippedWithoutRecursion) {
  std::string inner;
  for (int i = 0; i < 200000; ++i) inner += "<x>";
  for (int i = 0; i < 200000; ++i) inner += "</x>";
  EXPECT_EQ(ReadNotesXml("<NotesData>" + inner +
                         "<_Cat><Category><name>n</name></Category></_Cat>"
                         "</NotesData>"),
            Cats({{0, 0, "n", nullptr}}));
}

TEST(NotesXmlReader, StripBomDropsOnlyALeadingMark) {
  EXPECT_EQ(StripBom(kBom + "<a/>"), "<a/>");
  EXPECT_EQ(StripBom(kBom), "");
  EXPECT_EQ(StripBom("<a/>" + kBom), "<a/>" + kBom);
  EXPECT_EQ(StripBom("\xEF\xBB"), "\xEF\xBB");
}

// Read in place, the texts view the buffer (decoded in it); the records must keep it alive.
TEST(NotesXmlReader, InPlaceTextsOutliveTheCallersBuffer) {
  NotesData read;
  {
    auto bytes = std::make_shared<std::string>(
        kBom + InNote("<shorttext>a &amp; b</shorttext><fulltext>one\r\ntwo</fulltext>"));
    read = ReadNotesXmlInPlace(std::move(bytes));
  }
  EXPECT_EQ(read, Notes1({{0, 0, "a & b", "one\ntwo"}}));
  EXPECT_EQ(ReadNotesXml(WriteNotesXml(read)), read);
}

}  // namespace
}  // namespace vn::test
