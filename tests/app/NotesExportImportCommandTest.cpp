/*
 * Runs the export, import and show commands in-process on notes files in temporary folders, and
 * checks their exit status, their messages and the bytes they leave behind. SetUp writes a fresh
 * notes file into `source`; a typical test exports it into `exports`, imports that into `target`
 * and compares the two ends. The failure tests take the target's bytes first and expect the same
 * bytes afterwards, since a refused command must not touch the user's notes.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/NotesExportCommand.h"
#include "app/NotesImportCommand.h"
#include "app/NotesShowCommand.h"
#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"

namespace vn::test {
namespace {

// What a command gave back: its exit status, 0 for success, and the text of its two streams.
struct Outcome {
  int status;
  std::string out, err;
};

Outcome Export(const std::filesystem::path& file, const std::string& format,
               const std::filesystem::path& out, bool force = false) {
  std::ostringstream err;
  const int status = RunNotesExport(file, format, out, force, err);
  // The export command takes no output stream, so `out` stays empty here.
  return {status, "", err.str()};
}

Outcome Import(const std::filesystem::path& source, const std::filesystem::path& file) {
  std::ostringstream out, err;
  const int status = RunNotesImport(source, file, out, err);
  return {status, out.str(), err.str()};
}

std::string Show(const std::filesystem::path& file) {
  std::ostringstream out, err;
  // EXPECT and not ASSERT: an ASSERT returns without a value, which a function returning a string
  // cannot do.
  EXPECT_EQ(RunNotesShow(file, out, err), 0) << err.str();
  return out.str();
}

// Every shape the file holds, in several scripts, with titles that are hard on file systems.
NotesData Fixture() {
  // The extra categories go after the mixed records, whose first category is the one the text
  // export test expects at the top of its file.
  NotesData data = MixedRecords();
  data._Cat->push_back(
      {0, 1, "Café crème",
       NoteList({{0, 2, "Noël", "Déjà vu.\nÇa va ?"}, {0, 0, "zebra", "not in name order"}})});
  data._Cat->push_back({0, 4, "Заметки", NoteList({{0, 4, "Список", "хлеб, молоко\n"}})});
  data._Cat->push_back({0, 3, "日本語", NoteList({{0, 1, "買い物", "牛乳と卵 🥚🙂"}})});
  data._Cat->push_back({0, 2, "ملاحظات", NoteList({{0, 2, "مرحبا", "نص من اليمين إلى اليسار"}})});
  // As file names, "../.." and ".." would climb out of the export folder, "a/b\c" holds
  // separators, and 10000 letters pass the usual limit of 255 bytes. The length 6 keeps the NUL
  // inside the last title; without it the string would end at "nul". Standing last, "../.." also
  // shows whether order is kept, as sorting by name would move it to the front.
  data._Cat->push_back({0, 2, "../..",
                        NoteList({{0, 0, "a/b\\c", "x"},
                                  {0, 1, "..", "y"},
                                  {0, 3, std::string(10000, 'T'), "long"},
                                  {0, 4, std::string("nul\0in", 6), "z"}})});
  return data;
}

class NotesPorting : public ::testing::Test {
 protected:
  void SetUp() override { Put(source / "SaveData.xml", WriteNotesXml(Fixture())); }
  std::filesystem::path Notes() const { return source / "SaveData.xml"; }
  TempDir source, target, exports;
};

TEST_F(NotesPorting, JsonRoundTripsExactlyThroughNotesShow) {
  ASSERT_EQ(Export(Notes(), "json", exports / "notes.json").status, 0);
  const auto imported = Import(exports / "notes.json", target / "SaveData.xml");
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("added category \"Заметки\" with 1 note"), std::string::npos);
  EXPECT_EQ(Show(target / "SaveData.xml"), Show(Notes()));
  // A second import adds nothing and leaves the file alone.
  const std::string before = Bytes(target / "SaveData.xml");
  // Notes already in the target are recognized and not added twice. With nothing to add, the file
  // must keep its exact bytes.
  EXPECT_EQ(Import(exports / "notes.json", target / "SaveData.xml").out,
            "nothing to add: every note is there already\n");
  EXPECT_EQ(Bytes(target / "SaveData.xml"), before);
}

TEST_F(NotesPorting, MarkdownRoundTripsTitlesTextsColoursAndOrder) {
  ASSERT_EQ(Export(Notes(), "markdown", exports / "md").status, 0);
  const auto imported = Import(exports / "md", target / "SaveData.xml");
  ASSERT_EQ(imported.status, 0) << imported.err;
  // Both sides go through the same reader, so a difference can only come from the export and
  // import between them.
  const NotesData want = ReadNotesXml(Bytes(Notes()));
  const NotesData got = ReadNotesXml(Bytes(target / "SaveData.xml"));
  ASSERT_EQ(got._Cat->size(), want._Cat->size());
  for (std::size_t c = 0; c < want._Cat->size(); ++c) {
    const Category& w = (*want._Cat)[c];
    const Category& g = (*got._Cat)[c];
    // Compared with value_or, since a missing name and an empty one count as equal here; the JSON
    // test is the stricter one.
    EXPECT_EQ(g.name.value_or(""), w.name.value_or(""));
    EXPECT_EQ(g.color, w.color);
    // A category may have no note list at all (null), which counts as zero notes. The ASSERT below
    // then keeps the inner loop from indexing past the end of a shorter list.
    const std::size_t count = w._Note ? w._Note->size() : 0;
    ASSERT_EQ(g._Note ? g._Note->size() : 0, count) << w.name;
    for (std::size_t n = 0; n < count; ++n) {
      EXPECT_EQ((*g._Note)[n].shorttext.value_or(""), (*w._Note)[n].shorttext.value_or(""));
      EXPECT_EQ((*g._Note)[n].fulltext.value_or(""), (*w._Note)[n].fulltext.value_or(""));
      EXPECT_EQ((*g._Note)[n].color, (*w._Note)[n].color);
    }
  }
}

TEST_F(NotesPorting, ImportsANotesFileFromABackup) {
  // The target starts with one category of its own, without a note list. The import must append
  // after it: 1 plus the fixture's categories, with "Mine" still first and its list still null.
  Put(target / "SaveData.xml", WriteNotesXml({CategoryList({{0, 1, "Mine", nullptr}})}));
  const auto imported = Import(Notes(), target / "SaveData.xml");
  ASSERT_EQ(imported.status, 0) << imported.err;
  const NotesData got = ReadNotesXml(Bytes(target / "SaveData.xml"));
  ASSERT_EQ(got._Cat->size(), 1 + Fixture()._Cat->size());
  EXPECT_EQ((*got._Cat)[0], (Category{0, 1, "Mine", nullptr}));
}

TEST_F(NotesPorting, NeverOverwritesAnExportWithoutForce) {
  Put(exports / "notes.txt", "keep me");
  // Even an empty folder counts as an existing export.
  std::filesystem::create_directory(exports / "md");
  // The first pair is spelled out to give the list its element type; the braced ones after it are
  // converted to that.
  for (const auto& [format, out] :
       {std::pair{"text", "notes.txt"}, {"json", "notes.txt"}, {"markdown", "md"}}) {
    const auto refused = Export(Notes(), format, exports / out);
    EXPECT_EQ(refused.status, 1) << format;
    EXPECT_NE(refused.err.find("exists already; add --force"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(Bytes(exports / "notes.txt"), "keep me");
  EXPECT_TRUE(std::filesystem::is_empty(exports / "md"));

  ASSERT_EQ(Export(Notes(), "text", exports / "notes.txt", true).status, 0);
  EXPECT_TRUE(Bytes(exports / "notes.txt").starts_with("# Poems & <songs>\n\n## Title\n\n"));
  // Force replaces a file with a file, but does not turn one kind into the other: markdown needs a
  // folder where notes.txt is a file, and text needs a file where md is a folder.
  EXPECT_EQ(Export(Notes(), "markdown", exports / "notes.txt", true).status, 1);
  EXPECT_EQ(Export(Notes(), "text", exports / "md", true).status, 1);
}

TEST_F(NotesPorting, ExportOfANotesFileThatCannotBeReadFails) {
  Put(source / "broken.xml", "<NotesData><_Cat>");
  for (const auto& format : {"markdown", "text", "json"}) {
    EXPECT_EQ(Export(source / "missing.xml", format, exports / "a").status, 1) << format;
    const auto broken = Export(source / "broken.xml", format, exports / "b");
    EXPECT_EQ(broken.status, 1) << format;
    EXPECT_NE(broken.err.find("is not a notes file"), std::string::npos) << broken.err;
  }
  // A failed export leaves nothing behind, neither the output nor a half-written piece of it.
  EXPECT_TRUE(exports.Names().empty());
}

TEST_F(NotesPorting, InputThatCannotBeReadChangesNothing) {
  Put(target / "SaveData.xml", WriteNotesXml(MixedRecords()));
  const std::string before = Bytes(target / "SaveData.xml");
  // The inputs fail at different stages: JSON cut off inside a string, valid JSON with a wrong
  // type, XML that ends early after a byte order mark, well-formed XML with another root, and
  // plain words.
  Put(exports / "cut.json", R"({"_Cat": [{"menu": 0, "color": 1, "name": "Half)");
  Put(exports / "wrong.json", R"({"_Cat": [{"color": "red"}]})");
  Put(exports / "broken.xml", "\xEF\xBB\xBF<NotesData><_Cat>");
  Put(exports / "other.xml", "<html></html>");
  Put(exports / "text.txt", "just words");
  std::filesystem::create_directories(exports / "md" / "Locked");
  Put(exports / "md" / "Locked" / "note.md", "# x");
  // The folder can still be listed, but its one note cannot be opened. The import must then fail
  // as a whole and not skip that note.
  std::filesystem::permissions(exports / "md" / "Locked" / "note.md", std::filesystem::perms::none);
  const bool root = ::geteuid() == 0;
  for (const auto& name :
       {"missing.json", "cut.json", "wrong.json", "broken.xml", "other.xml", "text.txt", "md"}) {
    if (std::string(name) == "md" && root) continue;  // root reads what has no permissions
    const auto imported = Import(exports / name, target / "SaveData.xml");
    EXPECT_EQ(imported.status, 1) << name;
    EXPECT_NE(imported.err, "") << name;
    // Output stays empty, so no category is reported as added before the failure.
    EXPECT_EQ(imported.out, "") << name;
  }
  EXPECT_EQ(Bytes(target / "SaveData.xml"), before);
}

TEST_F(NotesPorting, RefusesWhileTheAppRunsOnTheSameDataFolder) {
  ASSERT_EQ(Export(Notes(), "json", exports / "notes.json").status, 0);
  {
    AppRun run(target.path());
    // Taken after the app is up, because a first start writes its default notes into the folder.
    const std::string before = Bytes(target / "SaveData.xml");
    const auto refused = Import(exports / "notes.json", target / "SaveData.xml");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("voicenotes is running on"), std::string::npos) << refused.err;
    EXPECT_EQ(Bytes(target / "SaveData.xml"), before);
  }
  // Once it has ended the lock is free again.
  EXPECT_EQ(Import(exports / "notes.json", target / "SaveData.xml").status, 0);
}

}  // namespace
}  // namespace vn::test
