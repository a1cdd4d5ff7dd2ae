/*
 * Runs the notes XML reader over tables of documents and compares what comes out with hand-built
 * records, or with a phrase the thrown error must contain. Small builders wrap a fragment in the
 * surrounding tags, so a case shows just the part it is about. One test edits a document from the
 * writer and reads each variant twice, under two spellings of the encoding name, to hold two
 * reading routes to one result. Others bound stack depth, buffer lifetime, load time and address
 * space; the last runs in a child process, since the limit it sets stays with the process.
 */
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "NotesTestSupport.h"
#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"

namespace vn::test {
namespace {

const std::string kBom = "\xEF\xBB\xBF";
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// `Cats({})` gives a category array that is present and empty, while a plain `{}` leaves `_Cat`
// null. The cases need both: the first for `<_Cat></_Cat>`, the second for a root without `_Cat`.
NotesData Cats(std::vector<Category> categories) {
  return NotesData{CategoryList(std::move(categories))};
}

// One category holding the given notes, with defaults everywhere else.
NotesData Notes1(std::vector<Notes> notes) {
  return Cats({{0, 0, std::nullopt, NoteList(std::move(notes))}});
}

// `inner` goes in as raw markup, unescaped, so a case can pass entities, CDATA or bad values.
// There is no byte-order mark or declaration in front; a case that needs them adds them.
std::string InNote(const std::string& inner) {
  return "<NotesData><_Cat><Category><_Note><Notes>" + inner +
         "</Notes></_Note></Category></_Cat></NotesData>";
}

// Each text must read without an error and give exactly the expected records. Absent and empty
// differ here: `<shorttext />` gives an empty string, while a missing element gives
// `std::nullopt`.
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

// Each text must be refused with a NotesXmlError. The range case lies one step past the limit:
// 2147483648 is refused here, while 2147483647 is accepted in the test above. A single stray byte
// after the root is enough, as in `<NotesData />x`.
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
  // The unknown elements stand before `_Cat` and nest 200,000 deep, about 1.4 MB of tags. One
  // stack frame of 100 bytes per level would already take 20 MB, more than the usual 8 MB stack.
  std::string inner;
  for (int i = 0; i < 200000; ++i) inner += "<x>";
  for (int i = 0; i < 200000; ++i) inner += "</x>";
  // The known elements come after the nest, so the equality also shows that skipping ended at the
  // matching end tag and not earlier or later.
  EXPECT_EQ(ReadNotesXml("<NotesData>" + inner +
                         "<_Cat><Category><name>n</name></Category></_Cat>"
                         "</NotesData>"),
            Cats({{0, 0, "n", nullptr}}));
}

TEST(NotesXmlReader, StripBomDropsOnlyALeadingMark) {
  EXPECT_EQ(StripBom(kBom + "<a/>"), "<a/>");
  EXPECT_EQ(StripBom(kBom), "");
  EXPECT_EQ(StripBom("<a/>" + kBom), "<a/>" + kBom);
  // Two of the three bytes make no mark, and a text shorter than the mark must come back whole.
  EXPECT_EQ(StripBom("\xEF\xBB"), "\xEF\xBB");
}

// A file as this app writes it is read by matching its fixed form, and where it departs from
// that form the general reading takes over. Each document is read both ways (the general reading
// alone for the same bytes under a declaration of the same length in other letters) and must
// give the same records or the same error.
TEST(NotesXmlReader, TheFileAsWrittenReadsAsAnyOtherDocument) {
  // Several texts change form between writing and reading. `a &lt; b` is literal text, written as
  // `a &amp;lt; b`, and must be decoded once, not twice. CR LF comes back as LF, and the title
  // made of white space comes back empty.
  const NotesData records = Cats({
      {0, 3, "Poems & <songs>",
       NoteList({{0, 2, "a &lt; b", "one\r\ntwo & three"},
                 {-7, 4, "", std::nullopt},
                 {1, 1, " \n ", "x"}})},
      {1, 4, std::nullopt, nullptr},
      {0, 0, "", NoteList({})},
      {2, 2, "last", NoteList({{0, 0, "t", "&amp;"}})},
  });
  const std::string written = WriteNotesXml(records);
  // The loop below replaces `utf-8` in this declaration. Without it `find` would return npos and
  // `replace` would throw std::out_of_range.
  ASSERT_NE(written.find(kDecl), std::string::npos);
  const struct {
    const char* what;
    std::string from, to;  // the first `from` becomes `to`
  } cases[] = {
      {"as written", "", ""},
      {"a comment after a decoded title", "</shorttext><fulltext>one",
       "</shorttext><!-- c --><fulltext>one"},
      {"white space between two notes", "</Notes><Notes>", "</Notes>\n  <Notes>"},
      {"an integer with spaces", "<menu>-7</menu>", "<menu> -7 </menu>"},
      {"a word in an integer", "<color>4</color>", "<color>four</color>"},
      {"a mismatched end tag", "</name>", "</nam>"},
      {"a note list not closed", "</_Note></Category><Category><menu>1",
       "</Category><Category><menu>1"},
      {"an unknown element after an emptied list", "<_Note /></Category>",
       "<_Note /><extra>1</extra></Category>"},
      {"a repeated colour", "<color>2</color><shorttext>a",
       "<color>2</color><color>3</color><shorttext>a"},
      {"elements in another order", "<Category><menu>1</menu><color>4</color>",
       "<Category><color>4</color><menu>1</menu>"},
      {"CDATA in a text", "<fulltext>x</fulltext>", "<fulltext><![CDATA[<x>]]></fulltext>"},
      {"a character reference another program wrote", "<name>last</name>", "<name>l&#97;st</name>"},
      {"a category in a default namespace", "<Category><menu>2", "<Category xmlns=\"u\"><menu>2"},
      {"a second category list", "</_Cat></NotesData>",
       "</_Cat><_Cat><Category><name>again</name></Category></_Cat></NotesData>"},
      {"white space after the root", "</NotesData>", "</NotesData>\n"},
      {"text after the root", "</NotesData>", "</NotesData>x"},
      {"cut off inside a note", "<shorttext>t</shorttext><fulltext>&amp;amp;</fulltext></Notes>",
       "<shorttext>t</shorttext><fulltext>&amp;amp;"},
  };
  struct Outcome {
    std::optional<NotesData> records;
    std::string error;
  };
  // Turns a throw into a value, so that two readings can be compared whether they succeed or fail.
  // Other exception types pass through and fail the test.
  auto read = [](const std::string& text) {
    try {
      return Outcome{ReadNotesXml(text), {}};
    } catch (const NotesXmlError& e) {
      return Outcome{std::nullopt, e.what()};
    }
  };
  // The copy shares its category array with `records`, so the assignment below changes both.
  // `written` must therefore be made before this point.
  NotesData expected = records;
  (*expected._Cat)[0]._Note = NoteList(
      {{0, 2, "a &lt; b", "one\ntwo & three"}, {-7, 4, "", std::nullopt}, {1, 1, "", "x"}});
  // The loop compares two readings with each other, which would not show a mistake common to both;
  // this line pins the records themselves.
  EXPECT_EQ(ReadNotesXml(written), expected);
  for (const auto& c : cases) {
    std::string text = written;
    if (!c.from.empty()) {
      const size_t at = text.find(c.from);
      ASSERT_NE(at, std::string::npos) << c.what;
      text.replace(at, c.from.size(), c.to);
    }
    std::string general = text;
    // Encoding names in XML ignore case, so the meaning stays the same. Five bytes replace five,
    // so an error that names a position names the same one in both texts.
    general.replace(general.find("utf-8"), 5, "UTF-8");
    const Outcome own = read(text), other = read(general);
    EXPECT_EQ(own.error, other.error) << c.what;
    EXPECT_TRUE(own.records == other.records) << c.what;
  }
}

// Read in place, the texts view the buffer (decoded in it); the records must keep it alive.
TEST(NotesXmlReader, InPlaceTextsOutliveTheCallersBuffer) {
  NotesData read;
  {
    auto bytes = std::make_shared<std::string>(
        kBom + InNote("<shorttext>a &amp; b</shorttext><fulltext>one\r\ntwo</fulltext>"));
    // The block ends right after this, and with it the test's own pointer. From then on the string
    // lives just as long as something reachable from `read` holds it.
    read = ReadNotesXmlInPlace(std::move(bytes));
  }
  EXPECT_EQ(read, Notes1({{0, 0, "a & b", "one\ntwo"}}));
  EXPECT_EQ(ReadNotesXml(WriteNotesXml(read)), read);
}

// Lists the app writes when they are emptied (`<_Note />`, `<_Cat/>`) and stray references end
// nowhere the reader could look ahead to: loading them must stay linear in the file's size.
TEST(NotesXmlReader, LoadTimeIsLinearInTheFileSize) {
  auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  // The first text is 44 bytes times 40,000, about 1.8 MB. A search to the end of the file from
  // each list would pass over half of that on average, some 35 GB in all, so quadratic work shows
  // clearly against the time limit.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"emptied note lists", "<NotesData><_Cat>" +
                                 repeat("<Category><name>c</name><_Note /></Category>", 40000) +
                                 "</_Cat></NotesData>"},
      {"empty category lists", "<NotesData>" + repeat("<_Cat/>", 40000) + "</NotesData>"},
      {"references without an end", InNote("<fulltext>" + repeat("&#1", 200000) + "</fulltext>")},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(ReadNotesXml(c.text)) << c.what;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Linear, each takes milliseconds; looking ahead to the end of the file took many seconds.
    EXPECT_LT(took.count(), 2.0) << c.what;
  }
}

// The sanitizers reserve terabytes of address space, so a limit on it cannot work under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang tells of its sanitizers through __has_feature, GCC through the macros tested first. The
// #if is nested because a preprocessor without __has_feature can't parse the call, even behind a
// `defined` that is false.
constexpr bool kAddressSpaceLimitWorks = false;
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif

// The first number in statm is the size of the whole address space in pages; 5,000 pages of 4,096
// bytes give 20,480,000. If the file can't be read, `pages` stays 0.
long AddressSpaceInUse() {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * ::sysconf(_SC_PAGESIZE);
}

// Reads `text` in a child that may take only `spare` bytes more address space: 0 when it reads
// all of it (201 lists, the last of 200,000 notes), 2 when memory ran out.
int LoadWithAddressSpaceToSpare(const std::string& text, rlim_t spare) {
  // RLIMIT_AS counts everything the process has mapped, not just what comes later, so the present
  // use is added to the spare amount.
  const rlim_t limit = static_cast<rlim_t>(AddressSpaceInUse()) + spare;
  // Soft and hard limit are both lowered, and an unprivileged process can't raise the hard one
  // again. This belongs in a child that exits afterwards.
  const rlimit bound{limit, limit};
  if (::setrlimit(RLIMIT_AS, &bound) != 0) return 3;
  try {
    const NotesData read = ReadNotesXml(text);
    return read._Cat->size() == 201 && read._Cat->back()._Note->size() == 200000 ? 0 : 1;
  } catch (const std::bad_alloc&) {
    std::fputs("out of memory\n", stderr);
    return 2;
  }
}

// What a load holds is bounded by the records: empty lists before a long one take no room of it.
TEST(NotesXmlReader, MemoryIsBoundedByTheRecordsHeld) {
  if (!kAddressSpaceLimitWorks) GTEST_SKIP() << "a sanitizer owns the address space";
  // A child of its own, whose heap holds no memory freed by earlier tests that a load could use.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style runs this test again from its start in the child, so the text is already
  // in memory when the limit is measured. The empty lists come first: a reader that sized each for
  // the 200,000 notes further on would need about 200 times 15 MB, or 3 GB, against the 256 MiB
  // spared.
  std::string text = "<NotesData><_Cat>";
  for (int i = 0; i < 200; ++i) text += "<Category><_Note /></Category>";
  text += "<Category><_Note>";
  for (int i = 0; i < 200000; ++i) text += "<Notes><color>1</color></Notes>";
  text += "</_Note></Category></_Cat></NotesData>";
  // 200,000 notes take some 15 MB; room for 200 lists of them would take gigabytes.
  EXPECT_EXIT(std::_Exit(LoadWithAddressSpaceToSpare(text, 256u << 20)),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vn::test
