/*
 * Runs the window on a script that taps the export and import buttons, with a picker that answers
 * at once and records each question. The app starts with one saved category, exports it to a
 * folder and then imports a second one from an XML file. The window's picker may be registered in
 * the engine's services only while RunWindow runs; the one found before must be back afterwards.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/App.h"
#include "notes/NotesImport.h"
#include "notes/NotesTestSupport.h"
#include "notes/NotesXmlWriter.h"
#include "platform/android/FolderPicker.h"
#include "platform/audio/FileMicrophone.h"
#include "player/Window.h"
#include "screen/UI.h"

namespace vn::test {
namespace {

namespace fs = std::filesystem;

// Answers as the user would in the file dialog, and keeps what it was asked.
class AnsweringPicker : public platform::FolderPicker {
 public:
  std::optional<fs::path> exportTo, importFrom;
  std::vector<std::pair<std::string, bool>> asked;
  // The two answers are kept apart because one run uses both: a folder to export to and, here, a
  // single file to import from.
  std::optional<fs::path> PickFolder(const std::string& title, bool forImport) override {
    asked.emplace_back(title, forImport);
    return forImport ? importFrom : exportTo;
  }
};

// Serves both as input and as expected value, so the comparison after the export covers the text
// derived from the title too. The list is assigned first because push_back goes through _Cat.
NotesData OneCategory(const std::string& name, const std::string& title) {
  NotesData data;
  data._Cat = CategoryList({});
  data._Cat->push_back({0, 0, name, NoteList({{0, 3, title, "text of " + title}})});
  return data;
}

TEST(ExportImportWindow, TheSettingsButtonsAskTheWindowsPickerAndOnlyWhileItIsOpen) {
  TempDir dir;
  TempDir elsewhere;
  // Written before the app is created, so the start finds these notes on disk.
  Put(dir / "SaveData.xml", WriteNotesXml(OneCategory("Home", "Keys")));
  Put(elsewhere / "other.xml", WriteNotesXml(OneCategory("Work", "Call")));
  App app(AppOptions{dir.path(), {}, {"FIRST_RUN=1", "LANGUAGE=2"}});
  app.UseMicrophone(
      std::make_shared<platform::FileMicrophone>("quiet", std::vector<float>{}, 16000));
  app.Start("31-05-18");
  // Fetched before the window runs, to be compared with what is registered after it.
  const auto headless = app.engine().services().Get<platform::FolderPicker>();

  auto picker = std::make_shared<AnsweringPicker>();
  picker->exportTo = elsewhere / "export";
  picker->importFrom = elsewhere / "other.xml";
  player::WindowOptions options;
  options.assetsDir = fs::path(VN_SOURCE_DIR) / "assets";
  options.qtMicrophone = false;
  options.folderPicker = picker;
  options.script = dir / "script.txt";
  // The stream is a temporary, closed at the end of this statement, so the whole script is on disk
  // before RunWindow starts.
  std::ofstream(*options.script) << "tap btnSettings\ntap btnExport\ntap btnImport\nframes 1\n";
  std::ostringstream out, err;
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  const int code = player::RunWindow(argc, argv, app.engine(), options,
                                     [&](std::istream& in, const player::FrameHook& hook) {
                                       auto runner = app.MakeRunner(out);
                                       runner->SetFrameHook(hook);
                                       return runner->Run(in, err);
                                     });
  EXPECT_EQ(code, 0) << err.str();

  const std::vector<std::pair<std::string, bool>> asked = {{"Export notes…", false},
                                                           {"Import notes…", true}};
  EXPECT_EQ(picker->asked, asked);
  // Only "Home" is expected, because the script exports before it imports.
  EXPECT_EQ(ReadMarkdownFolder(elsewhere / "export"), OneCategory("Home", "Keys"));
  const auto& categories = *app.engine().FindObjectOfType<UI>()->ndata._Cat;
  // Asserted, since the next line indexes the second category.
  ASSERT_EQ(categories.size(), 2u);
  EXPECT_EQ(categories[1].name, "Work");
  EXPECT_EQ(app.engine().services().Get<platform::FolderPicker>(), headless);
}

}  // namespace
}  // namespace vn::test
