#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "AppTestSupport.h"
#include "core/Lang.h"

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
      {{}, 2, 2},                  // LANGUAGE 0 becomes 2 before anything else
      {{"LANGUAGE=1"}, 1, 1},      // Russian content
      {{"LANGUAGE=2"}, 2, 2},      //
      {{"LANGUAGE=27"}, 2, 27},    // no content of its own: English
      {{"LANGUAGE=43"}, 2, 43},    //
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

TEST(FirstRun, UnloadableNotesFileIsKeptWithACopyBesideItAndTheScreenStartsEmpty) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not XML", "this is not xml"},
      {"wrong root", "<?xml version=\"1.0\"?><Other />"},
      {"bad integer", "<NotesData><_Cat><Category><color>red</color></Category></_Cat></NotesData>"},
      {"cut short", DefaultFileBytes(2).substr(0, 300)},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto file = dir / "SaveData.xml";
    Put(file, c.bytes);
    AppRun run(dir.path(), {"FIRST_RUN=1"});
    EXPECT_EQ(Bytes(file), c.bytes) << c.what;
    int copies = 0;
    for (const auto& name : dir.Names()) {
      if (name.rfind("SaveData.xml.unreadable-", 0) != 0) continue;
      ++copies;
      EXPECT_EQ(Bytes(dir / name), c.bytes) << c.what;
    }
    EXPECT_EQ(copies, 1) << c.what;
    EXPECT_NE(run.Run("log\n").find("SaveData.xml"), std::string::npos) << c.what;
    // The screen is up, showing no categories, and still works.
    EXPECT_NE(run.app.engine().Find("btnMain"), nullptr) << c.what;
    EXPECT_EQ(run.app.engine().Find("Cat1"), nullptr) << c.what;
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

TEST(StartScene, LaterLaunchGoesOnToTheNotesScreen) {
  TempDir dir;
  AppRun run(dir.path(), {"LANGUAGE=2"}, "start");
  run.Run("frames 5\n");
  EXPECT_EQ(run.app.engine().scenes().activeSceneName(), "31-05-18");
  EXPECT_NE(run.app.engine().Find("Cat1"), nullptr);
}

}  // namespace
}  // namespace vn::test
