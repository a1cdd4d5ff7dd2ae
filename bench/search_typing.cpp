// A keystroke in the search field on a file of 100,000 notes (about 40 MB of text), against a
// keystroke with no search open, in the same run: the frame that takes the typed character,
// timed from the queued text to the end of the frame. "SearchOpen" types a query of two words
// letter by letter into the search field and clears it again; "NoSearch" types the same letters
// into the recording window's title field, where nothing is filtered. The figure is the counter
// longest_keystroke_ms (the manual time of an iteration is its longest keystroke); run with
// --benchmark_repetitions=5 and read the medians. index_build_ms is the first opening of the
// search, which folds every text once.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ScratchFolder.h"
#include "app/App.h"
#include "notes/NotesXmlWriter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/InputField.h"
#include "platform/files/WholeFile.h"

namespace {

constexpr int kCategories = 100;
constexpr int kNotesEach = 1000;
constexpr const char* kQuery = "river stone";

using vn::bench::Folder;
using Clock = std::chrono::steady_clock;

// A vocabulary of a few thousand words, most made of Latin syllables, some in other scripts,
// picked by a fixed sequence so that every run has the same file and a word is in a small share
// of the notes, as in notes people write.
const std::vector<std::string>& Words() {
  static const std::vector<std::string> words = [] {
    const char* syllables[] = {"ka", "ri",  "mo",  "ne",  "to",  "sa", "lu", "vi", "de", "po",
                               "ga", "shi", "ber", "lin", "tor", "an", "el", "um", "os", "ta"};
    std::vector<std::string> made = {"river", "stone",  "Café",   "Straße", "Привет",
                                     "ещё",   "работа", "東京で", "牛乳を", "買う",
                                     "ตลาด",  "ผลไม้",   "Zoë"};
    for (const char* a : syllables)
      for (const char* b : syllables)
        for (const char* c : {"", "n", "ra", "lo", "s", "mi"})
          made.push_back(std::string(a) + b + c);
    return made;
  }();
  return words;
}

std::string Text(unsigned seed, std::size_t bytes) {
  std::string text;
  unsigned x = seed * 2654435761u + 1;
  while (text.size() < bytes) {
    x = x * 1103515245u + 12345u;
    const std::string& word = Words()[(x >> 8) % Words().size()];
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

vn::NotesData Records() {
  vn::NotesData data;
  data._Cat = std::make_shared<std::vector<vn::Category>>();
  for (int c = 0; c < kCategories; ++c) {
    auto notes = std::make_shared<std::vector<vn::Notes>>();
    for (int n = 0; n < kNotesEach; ++n) {
      const unsigned seed = static_cast<unsigned>(c * kNotesEach + n);
      notes->push_back({0, n % 5, Text(seed + 7u, 24), Text(seed, 400)});
    }
    data._Cat->push_back({0, c % 5, "Category " + std::to_string(c), notes});
  }
  return data;
}

// The notes screen on the large file, with the first category open.
class Screen {
 public:
  Screen() {
    const std::string bytes = vn::WriteNotesXml(Records());
    fileBytes = bytes.size();
    if (!vn::platform::ReplaceFileAtomically(folder_.path() / "SaveData.xml", bytes)) return;
    app_ = std::make_unique<vn::App>(
        vn::AppOptions{folder_.path(), {}, {"FIRST_RUN=1", "LANGUAGE=2"}});
    app_->Start("31-05-18");
    Tap("0000Category");
    search_ = FieldAt("Main/Canvas/Search/SearchField");
    title_ = FieldAt("Main/Canvas/Msg/wndSucc/TMPInputFieldTtl");
  }
  bool ready() const { return search_ && title_; }
  vn::platform::Engine& engine() { return app_->engine(); }

  // Opens the search (the first time folds every text) or the recording window.
  double OpenSearch() {
    CloseRecording();
    const auto start = Clock::now();
    if (!search_->gameObject()->activeInHierarchy()) Tap("btnSearch");
    return Seconds(start);
  }
  void OpenRecording() {
    if (search_->gameObject()->activeInHierarchy()) Tap("btnSearch");
    if (!title_->gameObject()->activeInHierarchy()) Tap("btnAddNote");
  }
  bool Shows(const vn::platform::InputField* field) const {
    return field->gameObject()->activeInHierarchy();
  }

  // Types `text` into `field` as the next keystroke, and times its frame.
  double Keystroke(vn::platform::InputField* field, const std::string& text) {
    const auto start = Clock::now();
    engine().QueueText(field, text);
    engine().RunFrame(1.0f / 60.0f);
    return Seconds(start);
  }

  vn::platform::InputField* search_ = nullptr;
  vn::platform::InputField* title_ = nullptr;
  size_t fileBytes = 0;
  double indexBuild = -1;

 private:
  static double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  vn::platform::InputField* FieldAt(const char* path) {
    auto* object = engine().FindPath(path);
    return object ? object->GetComponent<vn::platform::InputField>() : nullptr;
  }
  void CloseRecording() {
    if (Shows(title_)) Tap("btn_close_wnd");
  }
  void Tap(const char* name) {
    if (auto* object = engine().Find(name)) engine().QueueTap(object);
    engine().RunFrame(1.0f / 60.0f);
  }

  Folder folder_;
  std::unique_ptr<vn::App> app_;
};

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

// The query typed letter by letter, then cleared: every keystroke is a frame.
void Typing(benchmark::State& state, bool search) {
  Screen& screen = TheScreen();
  if (!screen.ready()) {
    state.SkipWithError("the notes screen has no search field or title field");
    return;
  }
  if (search) {
    const double build = screen.OpenSearch();
    // The benchmark runs more than once; only the first opening folds the texts.
    if (screen.indexBuild < 0) screen.indexBuild = build;
  } else
    screen.OpenRecording();
  vn::platform::InputField* field = search ? screen.search_ : screen.title_;
  if (!screen.Shows(field)) {
    state.SkipWithError("the field did not open");
    return;
  }
  const std::string query = kQuery;
  double longest = 0;
  double total = 0;
  int keystrokes = 0;
  for (auto _ : state) {
    double iteration = 0;
    for (std::size_t n = 1; n <= query.size(); ++n) {
      const double t = screen.Keystroke(field, query.substr(0, n));
      iteration = std::max(iteration, t);
      total += t;
      ++keystrokes;
    }
    const double cleared = screen.Keystroke(field, "");
    iteration = std::max(iteration, cleared);
    total += cleared;
    ++keystrokes;
    state.SetIterationTime(iteration);
    longest = std::max(longest, iteration);
  }
  state.counters["longest_keystroke_ms"] = longest * 1000;
  state.counters["mean_keystroke_ms"] = keystrokes ? total / keystrokes * 1000 : 0;
  if (search) state.counters["index_build_ms"] = screen.indexBuild * 1000;
  state.counters["file_bytes"] = static_cast<double>(screen.fileBytes);
}

void BM_Keystroke_SearchOpen(benchmark::State& state) {
  Typing(state, true);
}
BENCHMARK(BM_Keystroke_SearchOpen)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Keystroke_NoSearch(benchmark::State& state) {
  Typing(state, false);
}
BENCHMARK(BM_Keystroke_NoSearch)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
