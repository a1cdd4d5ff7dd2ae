// Opening a category of 9,999 notes on the notes screen: the tap on its row, which draws the rows
// around what the list's viewport shows (a few dozen, however long the list), and the rest of that
// frame. Opening it after a one-note category adds the rows that category did not need; opening
// it again while its rows are still there (as returning from one of its notes does) draws over
// the rows it has. BM_ReopenAgainstOpen measures both in turns in each iteration and reports
// reopen / open as "ratio". Run with --benchmark_repetitions=5 and read the medians.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "ScratchFolder.h"
#include "app/App.h"
#include "notes/NotesXmlWriter.h"
#include "platform/engine/Engine.h"
#include "platform/files/WholeFile.h"
#include "screen/UI.h"

namespace {

constexpr int kNotes = 9999;

using vn::bench::Folder;

// The notes screen on a data folder holding the large category and a one-note category.
class Screen {
 public:
  Screen() {
    written_ = vn::platform::ReplaceFileAtomically(folder_.path() / "SaveData.xml",
                                                   vn::WriteNotesXml(Records()))
                   .ok;
    app_ = std::make_unique<vn::App>(
        vn::AppOptions{folder_.path(), {}, {"FIRST_RUN=1", "LANGUAGE=2"}});
    app_->Start("31-05-18");
    ui_ = engine().FindObjectOfType<vn::UI>();
    large_ = engine().Find("0000Category");
    small_ = engine().Find("0001Category");
  }
  bool ready() const { return written_ && ui_ && large_ && small_; }
  vn::platform::Engine& engine() { return app_->engine(); }

  // A tap on a category row and the rest of that frame, as the screen sees it.
  void Open(vn::platform::GameObject* row) {
    engine().QueueTap(row);
    engine().RunFrame(1.0f / 60.0f);
  }
  size_t rows() const { return ui_->note0->parent()->childCount(); }
  // The list shows the large category: its last row is there, and only a few dozen rows.
  bool drawnLarge() const {
    const auto* parent = ui_->note0->parent();
    return rows() < 100 &&
           parent->GetChild(rows() - 1)->name() == std::to_string(kNotes - 1) + "Note1";
  }
  void Back() { ui_->OpenCats(); }

  vn::platform::GameObject* large_ = nullptr;
  vn::platform::GameObject* small_ = nullptr;

 private:
  static vn::NotesData Records() {
    vn::NotesData data;
    data._Cat = std::make_shared<std::vector<vn::Category>>();
    auto notes = std::make_shared<std::vector<vn::Notes>>();
    for (int n = 0; n < kNotes; ++n)
      notes->push_back(
          {0, n % 5, "Note " + std::to_string(n), "Text of note " + std::to_string(n)});
    data._Cat->push_back({0, 3, "Large", notes});
    data._Cat->push_back({0, 4, "Small", std::make_shared<std::vector<vn::Notes>>(1)});
    return data;
  }

  Folder folder_;
  bool written_ = false;
  std::unique_ptr<vn::App> app_;
  vn::UI* ui_ = nullptr;
};

// Opening the large category after a short one.
void BM_OpenLargeCategory(benchmark::State& state) {
  Screen screen;
  if (!screen.ready()) {
    state.SkipWithError("the notes screen did not start");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    screen.Open(screen.small_);
    screen.Back();
    state.ResumeTiming();
    screen.Open(screen.large_);
    state.PauseTiming();
    if (!screen.drawnLarge()) state.SkipWithError("rows missing");
    screen.Back();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenLargeCategory)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening it again while its rows are still drawn.
void BM_ReopenLargeCategory(benchmark::State& state) {
  Screen screen;
  if (!screen.ready()) {
    state.SkipWithError("the notes screen did not start");
    return;
  }
  screen.Open(screen.large_);
  screen.Back();
  for (auto _ : state) {
    screen.Open(screen.large_);
    state.PauseTiming();
    if (!screen.drawnLarge()) state.SkipWithError("rows missing");
    screen.Back();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReopenLargeCategory)->Unit(benchmark::kMillisecond)->UseRealTime();

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Both in each iteration, on one screen: open after the one-note category, then open again.
void BM_ReopenAgainstOpen(benchmark::State& state) {
  Screen screen;
  if (!screen.ready()) {
    state.SkipWithError("the notes screen did not start");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double open = 0, reopen = 0;
  for (auto _ : state) {
    screen.Open(screen.small_);
    screen.Back();
    auto start = Clock::now();
    screen.Open(screen.large_);
    open += Seconds(Clock::now() - start);
    screen.Back();
    start = Clock::now();
    screen.Open(screen.large_);
    reopen += Seconds(Clock::now() - start);
    if (!screen.drawnLarge()) state.SkipWithError("rows missing");
    screen.Back();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["open_ms"] = open / n * 1e3;
  state.counters["reopen_ms"] = reopen / n * 1e3;
  state.counters["ratio"] = reopen / open;
}
BENCHMARK(BM_ReopenAgainstOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
