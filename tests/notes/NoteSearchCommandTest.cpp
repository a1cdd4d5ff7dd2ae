/*
 * Runs the notes search command on files in a temporary folder and checks its status, its output
 * lines and its error text. Search calls the command with string streams and parses every output
 * line as JSON, so the tests compare values and not formatting. Records supplies the notes, which
 * are written as XML before each search.
 */
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "NotesTestSupport.h"
#include "app/NotesSearchCommand.h"
#include "notes/NotesXmlWriter.h"

namespace vn::test {
namespace {

using nlohmann::json;

struct Searched {
  int status;
  std::vector<json> lines;
  std::string err;
};

Searched Search(const std::filesystem::path& file, std::string_view query) {
  std::ostringstream out, err;
  const int status = RunNotesSearch(file, query, out, err);
  Searched searched{status, {}, err.str()};
  std::istringstream lines(out.str());
  // Parsing throws on a line that is not one complete JSON value, which fails the test.
  for (std::string line; std::getline(lines, line);) searched.lines.push_back(json::parse(line));
  return searched;
}

// The unnamed category without notes comes first, so "Work" has index 1. This shows that printed
// indexes count empty categories as well.
NotesData Records() {
  auto note = [](const char* title, const char* text) {
    Notes n;
    n.shorttext = title;
    n.fulltext = text;
    return n;
  };
  NotesData data;
  Category work;
  work.name = "Work";
  work._Note = std::make_shared<std::vector<Notes>>(
      std::vector<Notes>{note("Report", "send the report to Zoë"), note("Zoe", "lunch")});
  Category empty;
  data._Cat = std::make_shared<std::vector<Category>>(std::vector<Category>{empty, work});
  return data;
}

TEST(NotesSearch, PrintsOneLinePerMatchTitleMatchesFirst) {
  TempDir dir;
  Put(dir / "SaveData.xml", WriteNotesXml(Records()));
  // The query matches both "Zoe" and "Zoë", so case and accents are ignored.
  auto found = Search(dir / "SaveData.xml", "ZOE");
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.err, "");
  ASSERT_EQ(found.lines.size(), 2u);
  // Note 1 comes before note 0 because its title matches. Its text has no match, so the snippet
  // carries no marks.
  EXPECT_EQ(found.lines[0],
            json({{"category", 1}, {"note", 1}, {"title", "Zoe"}, {"snippet", "lunch"}}));
  EXPECT_EQ(found.lines[1], json({{"category", 1},
                                  {"note", 0},
                                  {"title", "Report"},
                                  {"snippet", "send the report to «Zoë»"}}));
}

TEST(NotesSearch, NothingFoundIsNoLineAndSuccess) {
  TempDir dir;
  Put(dir / "SaveData.xml", WriteNotesXml(Records()));
  // An empty or blank query matches nothing, rather than everything.
  for (const char* query : {"zebra", "", "  "}) {
    auto found = Search(dir / "SaveData.xml", query);
    EXPECT_EQ(found.status, 0) << query;
    EXPECT_TRUE(found.lines.empty()) << query;
  }
  // A file with just a byte order mark counts as having no notes, not as broken.
  Put(dir / "Empty.xml", "\xEF\xBB\xBF");
  EXPECT_EQ(Search(dir / "Empty.xml", "zoe").status, 0);
}

TEST(NotesSearch, MissingOrBrokenFileFails) {
  TempDir dir;
  auto missing = Search(dir / "SaveData.xml", "zoe");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no such file"), std::string::npos) << missing.err;
  // The elements are never closed, so the file exists but cannot be read as notes.
  Put(dir / "Bad.xml", "<NotesData><_Cat>");
  auto broken = Search(dir / "Bad.xml", "zoe");
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("is not a notes file"), std::string::npos) << broken.err;
}

}  // namespace
}  // namespace vn::test
