#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "AppTestSupport.h"
#include "core/Lang.h"
#include "notes/NotesXmlWriter.h"
#include "platform/prefs/SqlitePreferenceStore.h"

namespace vn::test {
namespace {

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// The default notes file of a language row, written out by hand from the string table.
std::string DefaultFileBytes(int row) {
  Lang table;
  FillLanguageTable(table);
  auto s = [&](int item) { return Escaped(table.w(row, 3, item)); };
  auto note = [&](int color, int title, int body) {
    return "<Notes><menu>0</menu><color>" + std::to_string(color) + "</color><shorttext>" +
           s(title) + "</shorttext><fulltext>" + s(body) + "</fulltext></Notes>";
  };
  return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<NotesData xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><_Cat>"
         "<Category><menu>0</menu><color>3</color><name>" +
         s(12) + "</name><_Note>" + note(2, 14, 15) + note(3, 16, 17) +
         "</_Note></Category><Category><menu>0</menu><color>4</color><name>" + s(13) +
         "</name><_Note>" + note(4, 18, 19) + "</_Note></Category></_Cat></NotesData>";
}

TEST(FirstRun, WritesTheDefaultFileOfTheLanguageAndLaterRunsKeepItByteForByte) {
  struct Case {
    std::vector<std::string> prefs;
    int row;
    int language;  // what LANGUAGE reads after the first start
  } cases[] = {
      {{}, 2, 2},                // LANGUAGE 0 becomes 2 before anything else
      {{"LANGUAGE=1"}, 1, 1},    // Russian content
      {{"LANGUAGE=2"}, 2, 2},    //
      {{"LANGUAGE=27"}, 2, 27},  // no content of its own: English
      {{"LANGUAGE=43"}, 2, 43},  //
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto file = dir / "SaveData.xml";
    {
      AppRun run(dir.path(), c.prefs);
      EXPECT_EQ(Bytes(file), DefaultFileBytes(c.row)) << c.row;
      const auto prefs = nlohmann::json::parse(run.Run("prefs\n"));
      EXPECT_EQ(prefs["FIRST_RUN"], 1);
      EXPECT_EQ(prefs["LANGUAGE"], c.language);
      EXPECT_EQ(prefs["snd"], 0);
      EXPECT_EQ(run.Run("log\n"), "file saved\n");
    }
    const std::string first = Bytes(file);
    {
      AppRun again(dir.path());
      EXPECT_EQ(Bytes(file), first);
      // Loaded, not rebuilt: nothing was written.
      EXPECT_EQ(again.Run("log\n").find("file saved"), std::string::npos);
    }
  }
}

// A notes file that cannot be loaded is never saved over: it stays as it was through the whole
// run, edits included, and no copy of it is needed.
TEST(FirstRun, UnloadableNotesFileIsNeverSavedOverAndTheScreenStartsEmpty) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not XML", "this is not xml"},
      {"wrong root", "<?xml version=\"1.0\"?><Other />"},
      {"bad integer",
       "<NotesData><_Cat><Category><color>red</color></Category></_Cat></NotesData>"},
      {"cut short", DefaultFileBytes(2).substr(0, 300)},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto file = dir / "SaveData.xml";
    Put(file, c.bytes);
    AppRun run(dir.path(), {"FIRST_RUN=1"});
    EXPECT_EQ(Bytes(file), c.bytes) << c.what;
    EXPECT_NE(run.Run("log\n").find("SaveData.xml"), std::string::npos) << c.what;
    // The screen is up, showing no categories, and still works; an edit leaves the file alone.
    EXPECT_NE(run.app.engine().Find("btnMain"), nullptr) << c.what;
    EXPECT_EQ(run.app.engine().Find("Cat1"), nullptr) << c.what;
    run.Run("tap btn_add_cat\ntap Main/Canvas/wndCreateCat/EditPan/btnSave\nframes 2\n");
    run.app.WaitForSaves();
    EXPECT_EQ(Bytes(file), c.bytes) << c.what;
    EXPECT_FALSE(run.app.ReadOnlyReason().empty()) << c.what;
    for (const auto& name : dir.Names())
      EXPECT_NE(name.rfind("SaveData.xml.unreadable-", 0), 0u) << c.what << ": " << name;
  }
}

TEST(FirstRun, EmptyNotesFileLoadsNothingAndIsLeftAsItIs) {
  for (const std::string& bytes : {std::string(), std::string("\xEF\xBB\xBF")}) {
    TempDir dir;
    const auto file = dir / "SaveData.xml";
    Put(file, bytes);
    AppRun run(dir.path(), {"FIRST_RUN=1"});
    EXPECT_EQ(Bytes(file), bytes);
    EXPECT_EQ(run.Run("log\n"), "can't deserialize\n");
    EXPECT_EQ(run.app.engine().Find("Cat1"), nullptr);
  }
}

// A user's own notes file, as a backup or another machine would bring it.
std::string OwnNotesFile() {
  NotesData data;
  data._Cat = std::make_shared<std::vector<Category>>();
  for (const char* name : {"Shopping", "Work"}) {
    auto notes = std::make_shared<std::vector<Notes>>();
    for (int i = 0; i < 3; ++i)
      notes->push_back({0, i, std::string(name) + " " + std::to_string(i), "body"});
    data._Cat->push_back({0, 1, std::string(name), notes});
  }
  return WriteNotesXml(data);
}

int Count(const TempDir& dir, const std::string& prefix) {
  int n = 0;
  for (const auto& name : dir.Names()) n += name.rfind(prefix, 0) == 0;
  return n;
}

// A store that says nothing of the notes file (none, empty, damaged, not a database) never
// costs the notes: the file is loaded as on a later launch and stays as it was.
TEST(FirstRun, NotesFileOutlivesALostOrDamagedPreferenceStore) {
  const auto writeStore = [](const std::filesystem::path& file) {
    platform::SqlitePreferenceStore store(file);
    store.SetInt("FIRST_RUN", 1);
    store.SetInt("LANGUAGE", 2);
  };
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> store;
    bool movedAside;
  } cases[] = {
      {"restored backup, no store", [](const auto&) {}, false},
      {"empty store", [](const auto& file) { Put(file, ""); }, false},
      {"second page damaged",
       [&](const auto& file) {
         writeStore(file);
         std::string bytes = Bytes(file);
         ASSERT_GE(bytes.size(), 8192u);
         bytes.replace(4096, 4096, std::string(4096, '\xA5'));
         Put(file, bytes);
       },
       true},
      {"not a database", [](const auto& file) { Put(file, std::string(4096, 'j')); }, true},
  };
  const std::string own = OwnNotesFile();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto file = dir / "SaveData.xml";
    Put(file, own);
    c.store(dir / "prefs.sqlite3");
    for (int launch = 0; launch < 2; ++launch) {
      AppRun run(dir.path());
      EXPECT_EQ(Bytes(file), own);
      EXPECT_EQ(run.Run("log\n").find("file saved"), std::string::npos);
      EXPECT_NE(run.app.engine().Find("Cat1"), nullptr);
      EXPECT_EQ(nlohmann::json::parse(run.Run("prefs\n"))["FIRST_RUN"], 1);
    }
    EXPECT_EQ(Count(dir, "prefs.sqlite3.unreadable-"), c.movedAside ? 1 : 0);
  }
}

// A first launch by the flag, over a notes file that is there but cannot be loaded: the default
// notes never replace it.
TEST(FirstRun, UnreadableNotesFileWithoutItsFlagIsNotReplacedByTheDefaultContent) {
  TempDir dir;
  const auto file = dir / "SaveData.xml";
  Put(file, "this is not xml");
  AppRun run(dir.path());
  run.app.WaitForSaves();
  EXPECT_EQ(Bytes(file), "this is not xml");
  EXPECT_FALSE(run.app.ReadOnlyReason().empty());
}

// Saves killed mid-way leave their temporary files; a start removes those whose writer is gone.
TEST(StartUp, RemovesTheTemporaryFilesOfKilledSaves) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone);
  TempDir dir;
  for (const std::string& name : std::vector<std::string>{
           ".SaveData.xml.tmp-" + dead + "-0", ".SaveData.xml.tmp-" + dead + "-7",
           ".SaveData.xml.tmp-garbage", ".SaveData.xml.tmp-1-0", ".Other.xml.tmp-" + dead + "-0"})
    Put(dir / name, "half a save");
  { AppRun run(dir.path()); }
  const auto names = dir.Names();
  EXPECT_EQ(names.count(".SaveData.xml.tmp-" + dead + "-0"), 0u);
  EXPECT_EQ(names.count(".SaveData.xml.tmp-" + dead + "-7"), 0u);
  EXPECT_EQ(names.count(".SaveData.xml.tmp-garbage"), 0u);
  EXPECT_EQ(names.count(".SaveData.xml.tmp-1-0"), 1u);  // pid 1 still runs: it may be mid-save
  EXPECT_EQ(names.count(".Other.xml.tmp-" + dead + "-0"), 1u);
  EXPECT_EQ(names.count("SaveData.xml"), 1u);
}

TEST(StartScene, LaterLaunchGoesOnToTheNotesScreen) {
  TempDir dir;
  AppRun run(dir.path(), {"LANGUAGE=2"}, "start");
  run.Run("frames 5\n");
  EXPECT_EQ(run.app.engine().scenes().activeSceneName(), "31-05-18");
  EXPECT_NE(run.app.engine().Find("Cat1"), nullptr);
}

}  // namespace
}  // namespace vn::test
