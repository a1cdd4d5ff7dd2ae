#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/App.h"
#include "notes/NotesData.h"
#include "notes/NotesTestSupport.h"
#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"
#include "platform/audio/FileMicrophone.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneDump.h"
#include "platform/engine/Text.h"
#include "screen/UI.h"

namespace vn::test {

inline constexpr const char* kCatPar = "Main/Canvas/CatList/CatView/CatPar";
inline constexpr const char* kNotePar = "Main/Canvas/NotesList/NoteView/NotePar";
inline constexpr const char* kNoteField = "Main/Canvas/Note/tmp_note";
inline constexpr const char* kEditField = "Main/Canvas/wndEdit/EditPan/TMPInputField";
inline constexpr const char* kCreateField = "Main/Canvas/wndCreateCat/EditPan/TMPInputField";

inline Notes Note(const std::string& title, const std::string& text, int color = 0) {
  return {0, color, title, text};
}

// Categories named "A", "B", … with `counts[i]` notes each, titled "<name><j>".
inline NotesData Records(const std::vector<int>& counts) {
  NotesData data;
  data._Cat = CategoryList({});
  for (size_t i = 0; i < counts.size(); ++i) {
    const std::string name(1, static_cast<char>('A' + i));
    auto notes = NoteList({});
    for (int j = 0; j < counts[i]; ++j)
      notes->push_back(Note(name + std::to_string(j), "text of " + name + std::to_string(j)));
    data._Cat->push_back({0, 0, name, notes});
  }
  return data;
}

// The notes screen on a scratch data folder, driven by script lines as a person would use it.
// With `file` the folder starts with that notes file and the screen loads it (FIRST_RUN = 1);
// without, it is a first launch.
class ScreenRun {
 public:
  explicit ScreenRun(const std::optional<NotesData>& file = std::nullopt,
                     std::vector<std::string> prefs = {})
      : seeded_(Seed(dir_, file, prefs)), app_(AppOptions{dir_.path(), {}, std::move(prefs)}) {
    app_.UseMicrophone(
        std::make_shared<platform::FileMicrophone>("quiet", std::vector<float>{}, 16000));
    app_.Start("31-05-18");
    runner_ = app_.MakeRunner(out_);
    app_.engine().log().TakeNew();
  }

  // Runs script lines and returns what they printed; a bad line fails the test.
  std::string Run(const std::string& script) {
    out_.str("");
    std::istringstream in(script);
    std::ostringstream err;
    EXPECT_EQ(runner_->Run(in, err), 0) << err.str();
    return out_.str();
  }
  nlohmann::json Dump(const std::string& target) {
    return nlohmann::json::parse(Run("dump " + target));
  }

  platform::Engine& engine() { return app_.engine(); }
  UI& ui() { return *engine().FindObjectOfType<UI>(); }
  platform::GameObject* At(const std::string& path) { return engine().FindPath(path); }

  std::filesystem::path file() const { return dir_ / "SaveData.xml"; }
  // The file once every save handed over so far is on disk.
  std::string FileBytes() {
    app_.WaitForSaves();
    return Bytes(file());
  }
  NotesData Saved() { return ReadNotesXml(FileBytes()); }
  // Debug lines written since the previous call, the outcomes of the saves so far included.
  std::vector<std::string> Log() {
    app_.WaitForSaves();
    return engine().log().TakeNew();
  }
  int Saves() {
    int saves = 0;
    for (const auto& line : Log()) saves += line == "file saved";
    return saves;
  }

  // Object names of a list's rows, in order, and the labels of their name buttons.
  std::vector<std::string> Rows(const std::string& parent) {
    std::vector<std::string> names;
    for (const auto& row : At(parent)->children())
      if (!row->destroyPending()) names.push_back(row->name());
    return names;
  }
  std::vector<std::string> Labels(const std::string& parent) {
    std::vector<std::string> labels;
    for (const auto& row : At(parent)->children()) {
      if (row->destroyPending()) continue;
      labels.push_back(row->activeSelf() ? Label(*row->GetChild(0)->GetChild(0)) : "(hidden)");
    }
    return labels;
  }
  static std::string Label(const platform::GameObject& object) {
    auto* text = object.GetComponent<platform::Text>();
    return text ? text->text : "(no label)";
  }

 private:
  static bool Seed(const TempDir& dir, const std::optional<NotesData>& file,
                   std::vector<std::string>& prefs) {
    if (!file) return false;
    Put(dir / "SaveData.xml", WriteNotesXml(*file));
    prefs.insert(prefs.begin(), "FIRST_RUN=1");
    return true;
  }

  TempDir dir_;
  bool seeded_;
  App app_;
  std::ostringstream out_;
  std::unique_ptr<ScriptRunner> runner_;
};

// The names and titles of a saved notes list, for comparing with the rows on screen.
inline std::vector<std::string> Names(const NotesData& data) {
  std::vector<std::string> names;
  if (data._Cat)
    for (const auto& c : *data._Cat) names.push_back(c.name.value_or("(absent)"));
  return names;
}
inline std::vector<std::string> Titles(const NotesData& data, size_t category) {
  std::vector<std::string> titles;
  const auto& notes = (*data._Cat)[category]._Note;
  if (notes)
    for (const auto& n : *notes) titles.push_back(n.shorttext.value_or("(absent)"));
  return titles;
}

}  // namespace vn::test
