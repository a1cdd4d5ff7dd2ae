/*
 * Runs the command that prints a notes file as JSON and checks its status, output and error text.
 * Show passes string streams to RunNotesShow, and good output is parsed before it is compared, so
 * spacing does not count.
 */
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "NotesTestSupport.h"
#include "app/NotesShowCommand.h"
#include "notes/NotesXmlWriter.h"

namespace vn::test {
namespace {

using nlohmann::json;

struct Shown {
  int status;
  std::string out, err;
};

Shown Show(const std::filesystem::path& file) {
  std::ostringstream out, err;
  int status = RunNotesShow(file, out, err);
  return {status, out.str(), err.str()};
}

TEST(NotesShow, PrintsRecordsWithAbsentAsNullAndEmptyAsEmpty) {
  TempDir dir;
  Put(dir / "SaveData.xml", WriteNotesXml(MixedRecords()));
  auto shown = Show(dir / "SaveData.xml");
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  const json note = {{"menu", 0},
                     {"color", 2},
                     {"shorttext", "Title"},
                     {"fulltext", "line one\nline two\t\"quoted\" 'x'"}};
  // Absent strings and lists are null, empty ones stay empty. json::array() is spelled out because
  // an empty brace list would make an object.
  const json expected = {
      {"_Cat",
       {{{"menu", 0},
         {"color", 3},
         {"name", "Poems & <songs>"},
         {"_Note",
          {note,
           {{"menu", -7}, {"color", 2147483647}, {"shorttext", ""}, {"fulltext", nullptr}},
           {{"menu", -2147483648},
            {"color", 0},
            {"shorttext", nullptr},
            {"fulltext", "Привет, 世界 🙂"}}}}},
        {{"menu", 1}, {"color", 4}, {"name", nullptr}, {"_Note", nullptr}},
        {{"menu", 0}, {"color", 0}, {"name", ""}, {"_Note", json::array()}}}}};
  EXPECT_EQ(json::parse(shown.out), expected);
}

TEST(NotesShow, EmptyFileShowsAbsentCategories) {
  TempDir dir;
  // Only a UTF-8 byte order mark, with no root element: this counts as no records, not as bad
  // input.
  Put(dir / "SaveData.xml", "\xEF\xBB\xBF");
  auto shown = Show(dir / "SaveData.xml");
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(json::parse(shown.out), json({{"_Cat", nullptr}}));
}

TEST(NotesShow, BytesThatAreNotUtf8StillGiveValidJson) {
  TempDir dir;
  // The byte FF cannot occur in UTF-8 and comes out as U+FFFD. The literal is split there because
  // the hex escape would otherwise take in the b.
  Put(dir / "SaveData.xml",
      "<NotesData><_Cat><Category><name>a\xFF"
      "b</name></Category></_Cat></NotesData>");
  auto shown = Show(dir / "SaveData.xml");
  ASSERT_EQ(shown.status, 0);
  EXPECT_EQ(json::parse(shown.out)["_Cat"][0]["name"],
            "a\xEF\xBF\xBD"
            "b");
}

TEST(NotesShow, BadInputIsReportedWithStatusOne) {
  TempDir dir;
  Put(dir / "bad.xml", "<NotesData><_Cat>");
  Put(dir / "root.xml", "<Other />");
  std::filesystem::create_directory(dir / "folder.xml");
  // A missing file, one cut short, one with another root and a folder fail alike: nothing goes to
  // out, and the error names the file.
  for (const char* name : {"none.xml", "bad.xml", "root.xml", "folder.xml"}) {
    auto shown = Show(dir / name);
    EXPECT_EQ(shown.status, 1) << name;
    EXPECT_EQ(shown.out, "") << name;
    EXPECT_NE(shown.err.find(name), std::string::npos) << shown.err;
  }
}

}  // namespace
}  // namespace vn::test
