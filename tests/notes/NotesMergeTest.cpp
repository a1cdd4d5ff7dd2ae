/*
 * Runs MergeNoteVersions on two versions of the notes and the base they started from, and checks
 * the merged records, the entries for the trash and the number of conflicts. Small builders make
 * the records, and one table holds inputs and expected results. Two tests walk that table: one
 * compares each row exactly and asks that nothing new is lost, the other swaps the sides and asks
 * for the same notes. A new row therefore has to hold under both. The last tests cover absent
 * arrays and titles already marked.
 */
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "notes/NotesMerge.h"
#include "notes/NotesTestSupport.h"
#include "notes/NotesXmlWriter.h"

namespace vn::test {
namespace {

Notes N(const char* title, const char* text, int color = 0) {
  return {0, color, title, text};
}
Category C(const char* name, std::vector<Notes> notes, int color = 0) {
  return {0, color, name, NoteList(std::move(notes))};
}
// A default NotesData has no category array at all, which is how rows say there is no base; this
// one fills the array.
NotesData D(std::vector<Category> categories) {
  NotesData data;
  data._Cat = CategoryList(std::move(categories));
  return data;
}
std::string Marked(const char* title) {
  return title + std::string(kOtherCopyMark);
}

// "category NAME" or "note NAME/TITLE", with the place in ours.
std::string Describe(const TrashEntry& entry) {
  // An absent name or title prints as a dash. A note's place is its category's index, then its
  // own, so "note Work/A at 0.0" is the first note of the first category.
  if (entry.kind == TrashEntry::Kind::Category)
    return "category " + entry.category.name.value_or("-") + " at " + std::to_string(entry.index);
  return "note " + entry.category.name.value_or("-") + "/" + entry.note.shorttext.value_or("-") +
         " at " + std::to_string(entry.categoryIndex) + "." + std::to_string(entry.index);
}

// Filled by position, so the field order is part of each row. The last two have defaults, so a row
// can stop after merged when nothing is trashed and nothing conflicts.
struct Case {
  const char* what;
  NotesData base, ours, theirs, merged;
  // Lists what a deletion on their side takes from ours; a note already deleted here is not
  // listed.
  std::vector<std::string> removed = {};
  // Counts the marked copies. Two different colours add nothing, since ours wins without a copy.
  int conflicts = 0;
};

const Notes kA = N("A", "alpha");
const Notes kB = N("B", "beta");
const Notes kC = N("C", "gamma");

// Without a base there is nothing to tell a deletion by, so such rows expect the notes of both
// sides, equal ones once. Order is merged like a field: the side that moved things decides, and
// ours wins if both did, so Z, X, Y here beats Y, Z, X there. A category is still matched after a
// rename: D, added here to Work, lands in Job.
std::vector<Case> Cases() {
  const NotesData two = D({C("Work", {kA, kB}), C("Home", {kC})});
  const std::string copyOfA = Marked("A");
  // The base shows who changed what. If A is alpha in colour 0, ours has colour 3 and theirs the
  // text alpha!, each side changed one field and the result is alpha! in colour 3. If both changed
  // the text, ours stays and theirs follows as a marked copy. Their additions go after the
  // neighbour they had there: Ours, A, B and A, Theirs, B give Ours, A, Theirs, B. A deletion
  // gives way to an edit on the other side.
  return {
      {"nothing changed", two, two, two, two},
      {"no base, the same records on both sides: no doubles", NotesData(), two, two, two},
      {"no base, different records: a category of the same name holds the notes of both",
       NotesData(), D({C("Work", {kA})}), D({C("Work", {kB}), C("Home", {kC})}),
       D({C("Work", {kA, kB}), C("Home", {kC})})},
      {"a note added on each side: theirs after its neighbour", two,
       D({C("Work", {N("Ours", "o"), kA, kB}), C("Home", {kC})}),
       D({C("Work", {kA, N("Theirs", "t"), kB}), C("Home", {kC})}),
       D({C("Work", {N("Ours", "o"), kA, N("Theirs", "t"), kB}), C("Home", {kC})})},
      {"a category added on each side", two,
       D({C("Work", {kA, kB}), C("Ours", {}), C("Home", {kC})}),
       D({C("Work", {kA, kB}), C("Home", {kC}), C("Theirs", {kA})}),
       D({C("Work", {kA, kB}), C("Ours", {}), C("Home", {kC}), C("Theirs", {kA})})},
      {"a text edited on their side only", two, two,
       D({C("Work", {N("A", "alpha, longer"), kB}), C("Home", {kC})}),
       D({C("Work", {N("A", "alpha, longer"), kB}), C("Home", {kC})})},
      {"the same text edited differently on both sides: both kept, theirs marked",
       two,
       D({C("Work", {N("A", "ours"), kB}), C("Home", {kC})}),
       D({C("Work", {N("A", "theirs"), kB}), C("Home", {kC})}),
       D({C("Work", {N("A", "ours"), Notes{0, 0, copyOfA, "theirs"}, kB}), C("Home", {kC})}),
       {},
       1},
      {"the same edit on both sides", two, D({C("Work", {N("A", "both"), kB}), C("Home", {kC})}),
       D({C("Work", {N("A", "both"), kB}), C("Home", {kC})}),
       D({C("Work", {N("A", "both"), kB}), C("Home", {kC})})},
      {"a colour here, the text there: one note with both", two,
       D({C("Work", {N("A", "alpha", 3), kB}), C("Home", {kC})}),
       D({C("Work", {N("A", "alpha!"), kB}), C("Home", {kC})}),
       D({C("Work", {N("A", "alpha!", 3), kB}), C("Home", {kC})})},
      {"a title renamed here, the text edited there", two,
       D({C("Work", {N("A2", "alpha"), kB}), C("Home", {kC})}),
       D({C("Work", {N("A", "alpha!"), kB}), C("Home", {kC})}),
       D({C("Work", {N("A2", "alpha!"), kB}), C("Home", {kC})})},
      {"different colours on both sides: ours, with no copy", two,
       D({C("Work", {N("A", "alpha", 1), kB}), C("Home", {kC})}),
       D({C("Work", {N("A", "alpha", 2), kB}), C("Home", {kC})}),
       D({C("Work", {N("A", "alpha", 1), kB}), C("Home", {kC})})},
      {"a note deleted there and untouched here goes, to the trash",
       two,
       two,
       D({C("Work", {kB}), C("Home", {kC})}),
       D({C("Work", {kB}), C("Home", {kC})}),
       {"note Work/A at 0.0"}},
      {"a note deleted here and untouched there stays deleted", two,
       D({C("Work", {kA}), C("Home", {kC})}), two, D({C("Work", {kA}), C("Home", {kC})})},
      {"a note deleted here and edited there is kept", two, D({C("Work", {kB}), C("Home", {kC})}),
       D({C("Work", {N("A", "edited"), kB}), C("Home", {kC})}),
       D({C("Work", {N("A", "edited"), kB}), C("Home", {kC})})},
      {"a category deleted there while a note in it changed here is kept", two,
       D({C("Work", {kA, kB}), C("Home", {N("C", "edited")})}), D({C("Work", {kA, kB})}),
       D({C("Work", {kA, kB}), C("Home", {N("C", "edited")})})},
      {"a category deleted there and untouched here goes, to the trash",
       two,
       two,
       D({C("Home", {kC})}),
       D({C("Home", {kC})}),
       {"category Work at 0"}},
      {"categories reordered there only: their order, our addition after its neighbour", two,
       D({C("Work", {kA, kB}), C("New", {}), C("Home", {kC})}),
       D({C("Home", {kC}), C("Work", {kA, kB})}),
       D({C("Home", {kC}), C("Work", {kA, kB}), C("New", {})})},
      {"reordered on both sides: ours", D({C("X", {}), C("Y", {}), C("Z", {})}),
       D({C("Z", {}), C("X", {}), C("Y", {})}), D({C("Y", {}), C("Z", {}), C("X", {})}),
       D({C("Z", {}), C("X", {}), C("Y", {})})},
      {"notes reordered there only", two, two, D({C("Work", {kB, kA}), C("Home", {kC})}),
       D({C("Work", {kB, kA}), C("Home", {kC})})},
      {"a category moved there and given a note here: matched by name", two,
       D({C("Work", {kA, kB, N("D", "delta")}), C("Home", {kC})}),
       D({C("Home", {kC}), C("Work", {kA, kB})}),
       D({C("Home", {kC}), C("Work", {kA, kB, N("D", "delta")})})},
      {"a category renamed there and given a note here", two,
       D({C("Work", {kA, kB, N("D", "delta")}), C("Home", {kC})}),
       D({C("Job", {kA, kB}), C("Home", {kC})}),
       D({C("Job", {kA, kB, N("D", "delta")}), C("Home", {kC})})},
      {"a category recoloured here and renamed there", two,
       D({C("Work", {kA, kB}, 2), C("Home", {kC})}), D({C("Job", {kA, kB}), C("Home", {kC})}),
       D({C("Job", {kA, kB}, 2), C("Home", {kC})})},
      {"the same title twice: the second copy's edit finds the second note",
       D({C("Work", {kA, kA})}), D({C("Work", {kA, N("A", "second")})}), D({C("Work", {kA, kA})}),
       D({C("Work", {kA, N("A", "second")})})},
      {"no base, the same title with other contents on each side: theirs marked",
       NotesData(),
       D({C("Work", {kA, kB})}),
       D({C("Work", {kA, N("B", "beta, edited", 2)})}),
       D({C("Work", {kA, kB, Notes{0, 2, Marked("B"), "beta, edited"}})}),
       {},
       1},
  };
}

// Every note either side holds that the base does not has its text in the merged records (a
// change of the title alone: its title).
void ExpectNothingNewLost(const Case& c, const NotesMergeResult& result) {
  using Key = std::pair<std::string, std::string>;
  // Colour is not part of the key, so a change of colour alone is not checked here.
  auto keys = [](const NotesData& data) {
    std::multiset<Key> out;
    if (!data._Cat) return out;
    // An absent note array counts as no notes; the range for keeps the temporary vector alive
    // during its loop.
    for (const Category& category : *data._Cat)
      for (const Notes& note : category._Note ? *category._Note : std::vector<Notes>())
        out.insert({note.shorttext.value_or(""), note.fulltext.value_or("")});
    return out;
  };
  const auto base = keys(c.base);
  std::set<std::string> titles, texts;
  for (const auto& [title, text] : keys(result.merged)) {
    titles.insert(title);
    texts.insert(text);
  }
  for (const NotesData* side : {&c.ours, &c.theirs})
    for (const auto& [title, text] : keys(*side)) {
      // A note the base already held may be gone, through an edit or a deletion on the other side.
      if (base.count({title, text})) continue;
      bool textIsNew = true;
      // With base A/alpha, ours A2/alpha and theirs A/alpha!, the text alpha is not new, so
      // finding the title A2 is enough; alpha! is new and must be among the merged texts.
      for (const auto& [baseTitle, baseText] : base) textIsNew &= baseText != text;
      EXPECT_TRUE(textIsNew ? texts.count(text) : titles.count(title) || texts.count(text))
          << title << " / " << text << " is lost";
    }
}

TEST(NotesMerge, CasesOfTwoSidesAndTheirBase) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const NotesMergeResult result = MergeNoteVersions(c.base, c.ours, c.theirs);
    // Comparing the written XML makes order and colours count as well.
    EXPECT_EQ(WriteNotesXml(result.merged), WriteNotesXml(c.merged));
    std::vector<std::string> removed;
    for (const TrashEntry& entry : result.removed) removed.push_back(Describe(entry));
    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(result.conflicts, c.conflicts);
    ExpectNothingNewLost(c, result);
  }
}

// The merge commutes up to order and marks: what one computer makes of the two versions holds
// the same notes as what the other makes, so two computers that merge end up alike.
TEST(NotesMerge, BothComputersKeepTheSameNotes) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    // Colours stay out of this, since each computer keeps its own when both changed one. The
    // multiset makes a note held twice count twice.
    auto notes = [](const NotesData& data) {
      std::multiset<std::string> out;
      for (const Category& category : *data._Cat)
        for (const Notes& note : category._Note ? *category._Note : std::vector<Notes>()) {
          std::string title = note.shorttext.value_or("");
          // After a conflict one computer has A/ours and a marked A/theirs, the other the reverse.
          // Without the mark both give A|ours and A|theirs.
          if (title.ends_with(kOtherCopyMark)) title.resize(title.size() - kOtherCopyMark.size());
          out.insert(title + "|" + note.fulltext.value_or(""));
        }
      return out;
    };
    EXPECT_EQ(notes(MergeNoteVersions(c.base, c.ours, c.theirs).merged),
              notes(MergeNoteVersions(c.base, c.theirs, c.ours).merged));
  }
}

TEST(NotesMerge, AbsentAndEmptyArraysKeepTheirShape) {
  NotesData none;
  EXPECT_FALSE(MergeNoteVersions(none, none, none).merged._Cat);
  const NotesData noNotes = D({Category{0, 0, "Fresh", nullptr}});
  const NotesData merged = MergeNoteVersions(none, noNotes, noNotes).merged;
  ASSERT_TRUE(merged._Cat);
  EXPECT_FALSE(merged._Cat->at(0)._Note);
  // A note added there to a category that never had one here.
  const NotesData given = D({C("Fresh", {kA})});
  // Base and ours have no note array to add to, so the merge has to supply one for A.
  EXPECT_EQ(WriteNotesXml(MergeNoteVersions(noNotes, noNotes, given).merged), WriteNotesXml(given));
}

TEST(NotesMerge, AConflictMergedAgainIsNotMarkedTwice) {
  // The title carries the mark before the merge, as after an earlier conflict. When both sides
  // change the text, the copy of theirs keeps that title, so both notes end up with the same one.
  const NotesData base = D({C("Work", {N(Marked("A").c_str(), "x")})});
  const NotesData ours = D({C("Work", {N(Marked("A").c_str(), "ours")})});
  const NotesData theirs = D({C("Work", {N(Marked("A").c_str(), "theirs")})});
  const NotesData merged = MergeNoteVersions(base, ours, theirs).merged;
  ASSERT_EQ(merged._Cat->at(0)._Note->size(), 2u);
  EXPECT_EQ(merged._Cat->at(0)._Note->at(1).shorttext, Marked("A"));
}

}  // namespace
}  // namespace vn::test
