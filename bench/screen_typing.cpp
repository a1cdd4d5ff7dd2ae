// Typing 10 characters into a note of a 100,000-note file (about 40 MB): the longest of those 10
// frames, each of which saves the whole file. "Background" is how the app runs: the frame hands
// the records to the notes file's writer thread. "FrameWaitsForItsWrite" is the baseline in the
// same run: the same frames, each waiting until its write is on disk, as a save on the frame
// costs. The figure is the counter longest_frame_ms (the manual time of an iteration); run with
// --benchmark_repetitions=5 and read the medians. Each iteration writes the large file 10 times,
// so the count is fixed: left to itself the library would run thousands. Set VN_BENCH_DIR to
// measure on a given disk.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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
constexpr int kIterations = 1;
constexpr int kKeystrokes = 10;

using vn::bench::Folder;

vn::NotesData Records() {
  vn::NotesData data;
  data._Cat = std::make_shared<std::vector<vn::Category>>();
  const std::string body(300, 'x');
  for (int c = 0; c < kCategories; ++c) {
    auto notes = std::make_shared<std::vector<vn::Notes>>();
    for (int n = 0; n < kNotesEach; ++n)
      notes->push_back({0, n % 5, "Note " + std::to_string(n), body + std::to_string(n)});
    data._Cat->push_back({0, c % 5, "Category " + std::to_string(c), notes});
  }
  return data;
}

// The notes screen on the large file, with a note of the first category open.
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
    Tap("0001Category");
    if (auto* object = engine().FindPath("Main/Canvas/Note/tmp_note"))
      field_ = object->GetComponent<vn::platform::InputField>();
  }
  bool ready() const { return field_ && field_->gameObject()->activeInHierarchy(); }
  vn::platform::Engine& engine() { return app_->engine(); }

  // Types one more character: the frame that takes the edit, timed; with `wait`, until its
  // write is on disk.
  double TypeOne(bool wait) {
    text_ += static_cast<char>('a' + text_.size() % 26);
    const auto start = std::chrono::steady_clock::now();
    engine().QueueText(field_, text_);
    engine().RunFrame(1.0f / 60.0f);
    if (wait) app_->WaitForSaves();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  void Settle() { app_->WaitForSaves(); }

  size_t fileBytes = 0;

 private:
  void Tap(const char* name) {
    if (auto* row = engine().Find(name)) engine().QueueTap(row);
    engine().RunFrame(1.0f / 60.0f);
  }

  Folder folder_;
  std::unique_ptr<vn::App> app_;
  vn::platform::InputField* field_ = nullptr;
  std::string text_;
};

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

void Typing(benchmark::State& state, bool wait) {
  Screen& screen = TheScreen();
  if (!screen.ready()) {
    state.SkipWithError("the notes screen did not open the note");
    return;
  }
  double longest = 0;
  for (auto _ : state) {
    double iteration = 0;
    for (int i = 0; i < kKeystrokes; ++i) iteration = std::max(iteration, screen.TypeOne(wait));
    state.SetIterationTime(iteration);
    longest = std::max(longest, iteration);
    screen.Settle();
  }
  state.counters["longest_frame_ms"] = longest * 1000;
  state.counters["file_bytes"] = static_cast<double>(screen.fileBytes);
}

void BM_TypingFrame_Background(benchmark::State& state) {
  Typing(state, false);
}
BENCHMARK(BM_TypingFrame_Background)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kIterations);

void BM_TypingFrame_FrameWaitsForItsWrite(benchmark::State& state) {
  Typing(state, true);
}
BENCHMARK(BM_TypingFrame_FrameWaitsForItsWrite)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kIterations);

}  // namespace

BENCHMARK_MAIN();
