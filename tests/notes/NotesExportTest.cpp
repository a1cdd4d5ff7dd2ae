/*
 * Checks how notes leave and enter the program: as a folder of Markdown files, as plain text and
 * as JSON, and how imported notes are merged into existing ones. The first tests cover the file
 * names, since titles in any script have to become names that file systems accept and that do not
 * clash. The Markdown round trip then writes a difficult fixture to disk, reads it back and
 * compares it with the start. The merge tests build on the same record types and check that
 * existing data is kept and that a repeated import adds nothing.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "NotesTestSupport.h"
#include "notes/NotesExport.h"
#include "notes/NotesImport.h"

namespace vn::test {
namespace {

// Checks that each lead byte is followed by the right number of continuation bytes, which is what
// a cut inside a character would break.
bool ValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
    // byte such as 0xA9 fits none of the patterns and gives 0, which is refused.
    const std::size_t n = c < 0x80 ? 1 : c >> 5 == 6 ? 2 : c >> 4 == 14 ? 3 : c >> 3 == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

TEST(SafeFileName, MakesEveryNameUsableOnDesktopFileSystems) {
  struct Case {
    std::string name, safe;
  };
  // Separators, control characters and reserved punctuation each become one underscore, and a
  // leading dot does too: "../../etc/passwd" turns into "_._.._etc_passwd". Device names get their
  // underscore before the extension, as in "con_.txt", but just when the whole stem matches, so
  // "COM10" and "CONSOLE" stay. Each byte that is not UTF-8 becomes U+FFFD.
  const Case cases[] = {
      {"Shopping", "Shopping"},
      {"a/b\\c", "a_b_c"},
      {std::string("nul\0byte", 8), "nul_byte"},
      {"tab\there\nline\x7f", "tab_here_line_"},
      {"what? <b> \"q\" a:b *|", "what_ _b_ _q_ a_b __"},
      {"..", "_"},
      {".", "_"},
      {"../../etc/passwd", "_._.._etc_passwd"},
      {".hidden", "_hidden"},
      {"trailing. . ", "trailing"},
      {"  padded  ", "padded"},
      {"CON", "CON_"},
      {"con.txt", "con_.txt"},
      {"Nul ", "Nul_"},
      {"COM1", "COM1_"},
      {"lpt9.md", "lpt9_.md"},
      {"COM10", "COM10"},
      {"CONSOLE", "CONSOLE"},
      {"", "Untitled"},
      {" . ", "Untitled"},
      {"Привет, мир", "Привет, мир"},
      {"日本語のメモ 🙂", "日本語のメモ 🙂"},
      {"ملاحظة", "ملاحظة"},
      {"bad\xff\xfe", "bad\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.name), c.safe) << "name: " << c.name;
}

TEST(SafeFileName, LongNamesAreCutWithoutSplittingACharacter) {
  // Characters of one, two, three and four bytes, so that the limit falls inside a character for
  // some of them.
  for (const std::string unit : {"a", "é", "語", "🙂"}) {
    std::string name;
    while (name.size() < 10000) name += unit;
    const std::string safe = SafeFileName(name);
    EXPECT_LE(safe.size(), kSafeNameBytes) << unit;
    // The longest character has 4 bytes, so stopping before one that does not fit wastes at most
    // 3. A larger gap would mean that too much was cut.
    EXPECT_GT(safe.size(), kSafeNameBytes - 4) << unit;
    EXPECT_TRUE(ValidUtf8(safe)) << unit;
  }
}

TEST(UniqueNames, NumbersClashesAlsoWhenOnlyTheCaseDiffers) {
  UniqueNames names;
  // The first taker keeps its name; later ones get a number before the extension and keep their
  // own spelling.
  EXPECT_EQ(names.Take("Notes", ".md"), "Notes.md");
  EXPECT_EQ(names.Take("notes", ".md"), "notes (2).md");
  EXPECT_EQ(names.Take("NOTES", ".md"), "NOTES (3).md");
  // Ignoring case has to work beyond ASCII too, as Ä and ä clash here.
  EXPECT_EQ(names.Take("Ärger"), "Ärger");
  EXPECT_EQ(names.Take("ärger"), "ärger (2)");
  // Two names that are made safe alike clash too.
  EXPECT_EQ(names.Take("a/b"), "a_b");
  // Clashes are looked for after the name is made safe, since both inputs become "a_b".
  EXPECT_EQ(names.Take("a\\b"), "a_b (2)");
  const std::string longName(10000, 'x');
  const std::string first = names.Take(longName, ".md");
  const std::string second = names.Take(longName, ".md");
  EXPECT_NE(first, second);
  EXPECT_TRUE(second.ends_with(" (2).md"));
  // The stem is shortened to make room for " (2)", so stem and number stay within the limit
  // together; the 3 extra bytes are the ".md".
  EXPECT_LE(second.size(), kSafeNameBytes + 3);
}

// Categories and notes in several scripts, with the names that are hard on file systems.
NotesData ScriptsFixture() {
  const auto note = [](int color, std::string title, std::string text) {
    Notes n;
    n.color = color;
    n.shorttext = std::move(title);
    n.fulltext = std::move(text);
    return n;
  };
  Category latin, cyrillic, cjk, arabic, hostile, empty;
  latin.name = "Café & crème";
  latin.color = 1;
  // Two notes share a title, so their files need different names. The titles are not in
  // alphabetical order, so an import that sorted by name would be caught.
  latin._Note = NoteList({note(2, "Noël à la plage", "Déjà vu.\nÇa va ?"),
                          note(0, "zebra first", "order is not alphabetical"),
                          note(3, "Noël à la plage", "same title, other text")});
  cyrillic.name = "Заметки";
  cyrillic.color = 4;
  cyrillic._Note = NoteList({note(4, "Список покупок", "хлеб, молоко\n")});
  cjk.name = "日本語";
  cjk.color = 3;
  cjk._Note = NoteList({note(1, "買い物", "牛乳と卵 🥚🙂")});
  arabic.name = "ملاحظات";
  arabic._Note = NoteList({note(2, "مرحبا بالعالم", "نص من اليمين إلى اليسار")});
  hostile.name = "../../etc";
  hostile.color = 2;
  // Titles that cannot be used as file names as they are. The long one loses most of its length in
  // the name, so the import has to recover it from the file's content.
  hostile._Note = NoteList({note(0, "a/b\\c", "slashes"), note(1, "..", "dots"),
                            note(2, std::string(10000, 'T'), "a long title"),
                            note(3, "line\nbreak", "\n\nstarts with blank lines"), note(4, "", ""),
                            note(0, "CON", "# not a heading\n---\n")});
  // Has no notes array at all, so the category itself must survive the export without a note to
  // carry it.
  empty.name = "Empty";
  empty.color = 3;
  return {CategoryList({latin, cyrillic, cjk, arabic, hostile, empty})};
}

void WriteOut(const MarkdownExport& files, const std::filesystem::path& root) {
  // The folders are created from their own list, so a category without notes gets one as well.
  for (const auto& folder : files.folders) std::filesystem::create_directories(root / folder);
  for (const auto& file : files.files) Put(root / file.path, file.bytes);
}

TEST(MarkdownExport, RoundTripsTitlesTextsColoursAndOrder) {
  TempDir dir;
  const NotesData data = ScriptsFixture();
  const MarkdownExport files = ExportMarkdown(data);
  WriteOut(files, dir.path());
  // The category named "../../etc" has to end up as a plain folder inside the export's root.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "_._.._etc"));
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "etc" / ".category.md"));

  const NotesData back = ReadMarkdownFolder(dir.path());
  ASSERT_TRUE(back._Cat);
  // Stops the test on a difference in size, because the loop below indexes both arrays together.
  ASSERT_EQ(back._Cat->size(), data._Cat->size());
  for (std::size_t c = 0; c < data._Cat->size(); ++c) {
    const Category& want = (*data._Cat)[c];
    const Category& got = (*back._Cat)[c];
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.color, want.color) << want.name;
    // An absent array and an empty one count as equal here, so the round trip may turn one into
    // the other.
    const std::size_t count = want._Note ? want._Note->size() : 0;
    ASSERT_EQ(got._Note ? got._Note->size() : 0, count) << want.name;
    for (std::size_t n = 0; n < count; ++n) {
      EXPECT_EQ((*got._Note)[n].shorttext, (*want._Note)[n].shorttext);
      EXPECT_EQ((*got._Note)[n].fulltext, (*want._Note)[n].fulltext);
      EXPECT_EQ((*got._Note)[n].color, (*want._Note)[n].color);
    }
  }
}

TEST(MarkdownExport, NoteFileIsPlainMarkdownWithColourInFrontMatter) {
  Category category;
  category.name = "Poems";
  category._Note = NoteList({Notes{0, 2, "Spring", "Line one\nline two"}});
  const MarkdownExport files = ExportMarkdown({CategoryList({category})});
  // One category with one note gives two files, and the note's file is the second.
  ASSERT_EQ(files.files.size(), 2u);
  EXPECT_EQ(files.files[1].path, std::filesystem::path("Poems") / "Spring.md");
  // Compares every byte: the text follows the heading after one blank line, and no line break is
  // added at its end.
  EXPECT_EQ(files.files[1].bytes,
            "---\ntitle: \"Spring\"\ncolor: 2\norder: 0\n---\n# Spring\n\nLine one\nline two");
}

TEST(MarkdownImport, ReadsFilesOfOtherToolsAndSkipsLinksOutOfTheFolder) {
  TempDir outside, dir;
  Put(outside / "secret.md", "# Secret\n\nnot to be read");
  std::filesystem::create_directories(dir / "Work");
  Put(dir / "Work" / "Plain.md", "just text, no heading");
  Put(dir / "Work" / "Headed.md", "# The heading\n\nbody");
  Put(dir / "Work" / "image.png", "not a note");
  // One link to a file and, below, one to a folder, both leading to the separate temporary folder.
  // Following either would bring in the note from there.
  std::filesystem::create_symlink(outside / "secret.md", dir / "Work" / "link.md");
  std::filesystem::create_directory_symlink(outside.path(), dir / "Linked folder");

  const NotesData data = ReadMarkdownFolder(dir.path());
  // The linked folder does not become a category.
  ASSERT_EQ(data._Cat->size(), 1u);
  const Category& work = (*data._Cat)[0];
  EXPECT_EQ(work.name, "Work");
  // Neither the image nor the linked file counts as a note.
  ASSERT_EQ(work._Note->size(), 2u);
  // A leading heading becomes the title and is taken out of the text, together with the blank line
  // after it.
  EXPECT_EQ((*work._Note)[0].shorttext, "The heading");
  EXPECT_EQ((*work._Note)[0].fulltext, "body");
  // Without a heading the title is the file's name without its extension, and the whole content is
  // the text.
  EXPECT_EQ((*work._Note)[1].shorttext, "Plain");
  EXPECT_EQ((*work._Note)[1].fulltext, "just text, no heading");
}

TEST(TextExport, CategoriesAsHeadingsNotesOneAfterAnother) {
  Category category;
  category.name = "Poems";
  category._Note =
      NoteList({Notes{0, 2, "Spring", "Line one\nline two"}, Notes{0, 0, "Empty", ""}});
  Category none;
  none.name = "Nothing yet";
  // A note with empty text leaves just its heading, and a category without notes still gets its
  // own.
  EXPECT_EQ(ExportText({CategoryList({category, none})}),
            "# Poems\n\n## Spring\n\nLine one\nline two\n\n## Empty\n\n# Nothing yet\n\n");
}

TEST(JsonImport, ReadsTheShapeNotesShowPrints) {
  // Covers the values that are easily mixed up: null is kept apart from an empty string, and a
  // null "_Note" from an empty list. The unknown key "extra" is skipped, whatever it holds.
  std::istringstream in(R"({"_Cat": [
    {"menu": 5, "color": 3, "name": "Poems", "_Note": [
      {"menu": -1, "color": 2, "shorttext": "Title", "fulltext": "Привет 🙂"},
      {"menu": 0, "color": 0, "shorttext": null, "fulltext": ""}]},
    {"menu": 0, "color": 4, "name": null, "_Note": null, "extra": {"x": [1, 2]}},
    {"menu": 0, "color": 0, "name": "", "_Note": []}]})");
  const NotesData data = ReadNotesJson(in);
  NotesData want;
  Category poems{
      5, 3, "Poems",
      NoteList({Notes{-1, 2, "Title", "Привет 🙂"}, Notes{0, 0, std::nullopt, ""}})};
  Category unnamed{0, 4, std::nullopt, nullptr};
  Category empty{0, 0, "", NoteList({})};
  want._Cat = CategoryList({poems, unnamed, empty});
  EXPECT_EQ(data, want);

  std::istringstream absent(R"({"_Cat": null})");
  // A null "_Cat" is valid input and leaves the categories absent, whereas a missing "_Cat" is
  // refused in the next test.
  EXPECT_FALSE(ReadNotesJson(absent)._Cat);
}

TEST(JsonImport, RejectsWhatIsNoNotesExport) {
  // Empty input, a wrong type at each level, numbers that are no 32-bit integer (4294967296 is 2
  // to the power of 32, and 1.5 has a fraction) and text cut off in the middle.
  for (const std::string text :
       {"", "[1, 2]", "{\"other\": 1}", "{\"_Cat\": [1]}", "{\"_Cat\": {}}",
        "{\"_Cat\": [{\"color\": \"red\"}]}", "{\"_Cat\": [{\"color\": 4294967296}]}",
        "{\"_Cat\": [{\"color\": 1.5}]}", "{\"_Cat\": [{\"name\": 7}]}",
        "{\"_Cat\": [{\"_Note\": [{\"fulltext\": [\"x\"]}]}]}", "{\"_Cat\": [{\"name\": \"cut"}) {
    std::istringstream in(text);
    EXPECT_THROW(ReadNotesJson(in), NotesImportError) << text;
  }
}

TEST(MergeNotes, AddsOnlyWhatIsMissingAndChangesNothing) {
  Category poems{0, 3, "Poems", NoteList({Notes{7, 2, "A", "a"}, Notes{0, 1, "B", "b"}})};
  Category work{0, 4, "Work", nullptr};
  NotesData into{CategoryList({poems, work})};
  // Holds on to the array from before the merge, to check later that it was not changed in place.
  const auto poemsNotes = (*into._Cat)[0]._Note;

  // Note B differs from the existing one in colour and menu value but has the same title and text,
  // so it counts as present. The two equal C notes are both new, and both are added.
  Category incomingPoems{
      1, 0, "Poems",
      NoteList({Notes{0, 4, "B", "b"}, Notes{0, 3, "C", "c"}, Notes{0, 3, "C", "c"}})};
  Category incomingWork{0, 0, "Work", NoteList({Notes{0, 0, "W", "w"}})};
  Category fresh{0, 1, "Fresh", NoteList({Notes{0, 0, "F", "f"}})};
  const auto lines = MergeNotes(into, {CategoryList({incomingPoems, fresh, incomingWork})});

  // One line for each category that changed, in the order of the incoming data, with "note" or
  // "notes" to suit the count.
  EXPECT_EQ(lines, (std::vector<std::string>{"added 2 notes to category \"Poems\"",
                                             "added category \"Fresh\" with 1 note",
                                             "added 1 note to category \"Work\""}));
  ASSERT_EQ(into._Cat->size(), 3u);
  const Category& merged = (*into._Cat)[0];
  // The incoming category has menu 1 and colour 0; the existing values win.
  EXPECT_EQ(merged.menu, 0);
  EXPECT_EQ(merged.color, 3);
  EXPECT_EQ(*merged._Note, (std::vector<Notes>{Notes{7, 2, "A", "a"}, Notes{0, 1, "B", "b"},
                                               Notes{0, 3, "C", "c"}, Notes{0, 3, "C", "c"}}));
  // The old array, which another copy of the records may share, is left as it was.
  EXPECT_EQ(poemsNotes->size(), 2u);
  // New categories go to the end, so the positions of the existing ones do not shift.
  EXPECT_EQ((*into._Cat)[2].name, "Fresh");

  // A second import finds everything there.
  const NotesData again{CategoryList(*into._Cat)};
  // No lines means that nothing was added, even for the doubled C note, and the comparison below
  // confirms it.
  EXPECT_TRUE(MergeNotes(into, {CategoryList({incomingPoems, fresh, incomingWork})}).empty());
  EXPECT_EQ(into, again);
}

TEST(MergeNotes, CategoriesOfTheSameNameMeetInTurn) {
  NotesData into{CategoryList({Category{0, 0, "Dup", NoteList({Notes{0, 0, "1", "1"}})}})};
  const NotesData from{CategoryList({Category{0, 0, "Dup", NoteList({Notes{0, 0, "1", "1"}})},
                                     Category{0, 2, "Dup", NoteList({Notes{0, 0, "2", "2"}})}})};
  // The first incoming "Dup" is paired with the existing one and adds nothing. The second finds no
  // partner left, so it becomes a category of its own instead of putting its note into the first.
  EXPECT_EQ(MergeNotes(into, from), std::vector<std::string>{"added category \"Dup\" with 1 note"});
  EXPECT_EQ(into, from);
  // Merging into records without a category array gives the same result as a copy of the source.
  NotesData empty;
  MergeNotes(empty, from);
  EXPECT_EQ(empty, from);
}

}  // namespace
}  // namespace vn::test
