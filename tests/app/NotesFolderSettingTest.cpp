/*
 * Checks how the notes.folder setting is read from TOML, resolved against the data folder, and
 * layered from the defaults and the user's file. Home swaps the HOME variable while a case with
 * "~" is read and puts it back afterwards.
 */
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/NotesSettings.h"
#include "app/SettingsError.h"
#include "app/SettingsFile.h"
#include "notes/NotesTestSupport.h"

namespace vn::test {
namespace {

// HOME for the length of a test.
class Home {
 public:
  explicit Home(const char* home) {
    // Copied into a string, as setenv may invalidate the pointer getenv gave. If HOME was unset,
    // old_ stays empty and the destructor unsets it again.
    if (const char* now = std::getenv("HOME")) old_ = now;
    ::setenv("HOME", home, 1);
  }
  ~Home() {
    if (old_)
      ::setenv("HOME", old_->c_str(), 1);
    else
      ::unsetenv("HOME");
  }

 private:
  std::optional<std::string> old_;
};

// "/kept" is the value to fall back on: it comes back when the table or the key is absent. An
// empty string is a value of its own and replaces it.
TEST(NotesFolderSetting, ReadsAFolderAndRefusesWhatIsNone) {
  const Home home("/home/ann");
  const struct {
    const char* toml;
    const char* folder;  // null: refused, naming the key
    const char* error;
  } cases[] = {
      {"", "/kept", nullptr},
      {"[notes]\n", "/kept", nullptr},
      {"[notes]\nfolder = \"/srv/notes\"\n", "/srv/notes", nullptr},
      {"[notes]\nfolder = \"~/Sync/notes\"\n", "/home/ann/Sync/notes", nullptr},
      {"[notes]\nfolder = \"\"\n", "", nullptr},
      {"[notes]\nfolder = 3\n", nullptr, "notes.folder: expected a string"},
      {"[notes]\nfoldr = \"/x\"\n", nullptr, "notes.foldr: unknown key"},
      {"notes = 1\n", nullptr, "notes: expected a table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toml);
    // Parsed outside the try, so a syntax error cannot pass for the refusal that ReadNotesFolder
    // owes.
    const toml::table root = ParseSettingsText(c.toml, "file.toml");
    if (!c.folder) {
      try {
        ReadNotesFolder(root, "file.toml", "/kept");
        ADD_FAILURE() << "accepted";
      } catch (const SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("file.toml"), std::string::npos) << e.what();
      }
    } else {
      EXPECT_EQ(ReadNotesFolder(root, "file.toml", "/kept"), std::filesystem::path(c.folder));
    }
  }
}

TEST(NotesFolderSetting, ARelativeFolderIsTakenFromTheDataFolder) {
  // The empty setting needs its own case: joining "/data" with "" gives "/data/", which does not
  // compare equal to "/data".
  EXPECT_EQ(NotesFolderOf("/data", ""), std::filesystem::path("/data"));
  EXPECT_EQ(NotesFolderOf("/data", "synced"), std::filesystem::path("/data/synced"));
  EXPECT_EQ(NotesFolderOf("/data", "/elsewhere"), std::filesystem::path("/elsewhere"));
}

TEST(NotesFolderSetting, TheUsersFileSetsItOverTheDefaults) {
  TempDir dir;
  Put(dir / "user.toml", "[notes]\nfolder = \"/srv/notes\"\n");
  const auto defaults = std::filesystem::path(VN_SOURCE_DIR) / "assets/config/voicenotes.toml";
  // A user file that does not exist is no error; the shipped defaults then stand, with an empty
  // folder.
  EXPECT_EQ(LoadSettings(defaults, dir / "absent.toml", std::nullopt).notesFolder,
            std::filesystem::path());
  EXPECT_EQ(LoadSettings(defaults, dir / "user.toml", std::nullopt).notesFolder,
            std::filesystem::path("/srv/notes"));
}

}  // namespace
}  // namespace vn::test
