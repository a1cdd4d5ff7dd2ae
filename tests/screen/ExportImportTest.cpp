/*
 * Tests the export and import buttons in the settings window, with real folders on disk. A script
 * line "export <path>" or "import <path>" supplies the path that the next tap on the button uses.
 * Results are judged by the status label, the records in memory and the saved file.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "notes/NotesImport.h"
#include "screen/ScreenTestSupport.h"

namespace vn::test {
namespace {

constexpr const char* kStatus = "Main/Canvas/Msg/wndSettings/Loading/ExportStatus";

std::string Status(ScreenRun& s) {
  return ScreenRun::Label(*s.At(kStatus));
}

TEST(ExportImportButtons, ExportWritesTheRecordsInMemoryAsAMarkdownFolder) {
  TempDir out;
  ScreenRun s(Records({2, 1}));
  // A category made just now is in the export although no save may have finished yet.
  s.Run(std::string("tap btn_add_cat\ntype ") + kCreateField +
        " \"Fresh\"\ntap Main/Canvas/wndCreateCat/EditPan/btnSave\n");
  s.Run("tap btnSettings\nexport " + (out / "notes").string() + "\ntap btnExport\n");
  EXPECT_EQ(Status(s), "Notes exported");
  EXPECT_TRUE(std::filesystem::is_regular_file(out / "notes" / "A" / "A0.md"));
  // Reading the folder back must give the very records in memory. "Fresh" has no notes, so an
  // export that wrote only notes would lose it.
  EXPECT_EQ(ReadMarkdownFolder(out / "notes"), s.ui().ndata);
  EXPECT_EQ(Names(ReadMarkdownFolder(out / "notes")),
            (std::vector<std::string>{"A", "B", "Fresh"}));
}

TEST(ExportImportButtons, ImportAddsWhatIsNewShowsItAndSavesIt) {
  TempDir out;
  ScreenRun exported(Records({1, 2, 1}));
  exported.Run("tap btnSettings\nexport " + out.path().string() + "\ntap btnExport\n");

  // Category A with its note is already here, so a plain append would double it; the result must
  // equal the exported records exactly.
  ScreenRun s(Records({1}));
  s.Run("tap btnSettings\nimport " + out.path().string() + "\ntap btnImport\n");
  EXPECT_EQ(Status(s), "Notes imported");
  EXPECT_EQ(s.ui().ndata, exported.ui().ndata);
  EXPECT_EQ(s.Saved(), exported.ui().ndata);
  s.Run("tap btnCloseSettings\n");
  EXPECT_EQ(s.Labels(kCatPar), (std::vector<std::string>{"A", "B", "C"}));

  // The import path set earlier still holds, so the same folder is read again and nothing may be
  // added twice.
  s.Run("tap btnSettings\ntap btnImport\n");
  EXPECT_EQ(Status(s), "Nothing new to add");
  EXPECT_EQ(s.ui().ndata, exported.ui().ndata);
}

TEST(ExportImportButtons, FailuresAreShownAndChangeNothing) {
  TempDir dir;
  Put(dir / "file", "not a folder");
  Put(dir / "junk.txt", "neither JSON nor XML");
  const NotesData seed = Records({2});
  struct Case {
    const char* name;
    std::string script;
  } cases[] = {
      {"export under a file", "export " + (dir / "file" / "sub").string() + "\ntap btnExport\n"},
      {"import a missing path", "import " + (dir / "missing").string() + "\ntap btnImport\n"},
      {"import an unreadable file", "import " + (dir / "junk.txt").string() + "\ntap btnImport\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenRun s(seed);
    s.Run("tap btnSettings\n" + c.script);
    // Only the first line is fixed; the detail after the line break differs by case, so just the
    // start is compared.
    EXPECT_EQ(Status(s).rfind("That did not work\n", 0), 0u) << Status(s);
    EXPECT_EQ(s.ui().ndata, seed);
    EXPECT_EQ(s.Saves(), 0);
  }
}

TEST(ExportImportButtons, WithoutAPathTheTapIsCancelled) {
  ScreenRun s(Records({1}));
  // No path was supplied, which acts like closing a file dialog: no status, not even a failure.
  s.Run("tap btnSettings\ntap btnExport\ntap btnImport\n");
  EXPECT_EQ(Status(s), "");
  EXPECT_EQ(s.Saves(), 0);
}

TEST(ExportImportButtons, LabelledInTheInterfaceLanguage) {
  // LANGUAGE=3 selects the German labels.
  ScreenRun s(Records({1}), {"LANGUAGE=3"});
  s.Run("tap btnSettings\nframes 1\n");
  EXPECT_EQ(ScreenRun::Label(*s.At("Main/Canvas/Msg/wndSettings/Loading/btnExport/btnExport_txt")),
            "Notizen exportieren…");
  EXPECT_EQ(ScreenRun::Label(*s.At("Main/Canvas/Msg/wndSettings/Loading/btnImport/btnImport_txt")),
            "Notizen importieren…");
}

}  // namespace
}  // namespace vn::test
