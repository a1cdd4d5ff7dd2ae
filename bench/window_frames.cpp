// The notes screen in the real window on the offscreen platform, in one process. Each benchmark
// runs two windows side by side and measures them in turns, so the ratios it reports come from the
// same moments of the machine's load:
// - a painted frame (an engine frame, then the window painted) with a 9,999-note list open against
//   the same with a 1-note list ("ratio" counter);
// - a frame that scrolls the 9,999-note list by a wheel notch against the 1-note painted frame;
// - the CPU time of an idle window over 2 s of real time (getrusage), with a 1-note category, 100
//   categories and the 9,999-note list on screen, as a share of one core;
// - opening the 9,999-note category after a 1-note one against opening it again at once (a tap
//   and the frame it paints each), "ratio" being reopen / open.
// Run with --benchmark_repetitions=5 and read the medians.
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontDatabase>
#include <QTimer>
#include <QWheelEvent>

#include "ScratchFolder.h"
#include "app/App.h"
#include "notes/NotesXmlWriter.h"
#include "platform/engine/Engine.h"
#include "platform/files/WholeFile.h"
#include "player/SceneView.h"

namespace {

using vn::bench::Folder;

// `categories` categories; the first holds `notes` notes, the others one each.
vn::NotesData Records(int categories, int notes) {
  vn::NotesData data;
  data._Cat = std::make_shared<std::vector<vn::Category>>();
  for (int c = 0; c < categories; ++c) {
    auto list = std::make_shared<std::vector<vn::Notes>>();
    for (int n = 0; n < (c == 0 ? notes : 1); ++n)
      list->push_back({0, n % 5, "Note " + std::to_string(n), "Text of note " + std::to_string(n)});
    data._Cat->push_back({0, c % 5, "Category " + std::to_string(c), list});
  }
  return data;
}

// The notes screen of the real app in a window, with its first category open when asked.
class NotesWindow {
 public:
  NotesWindow(int categories, int notes, bool openFirst) {
    written_ = vn::platform::ReplaceFileAtomically(folder_.path() / "SaveData.xml",
                                                   vn::WriteNotesXml(Records(categories, notes)))
                   .ok;
    app_ = std::make_unique<vn::App>(
        vn::AppOptions{folder_.path(), {}, {"FIRST_RUN=1", "LANGUAGE=2", "snd=1"}});
    app_->Start("31-05-18");
    view_ = std::make_unique<vn::player::SceneView>(app_->engine(), app_->options().assetsDir);
    view_->resize(540, 960);
    view_->show();
    QCoreApplication::processEvents();
    ready_ = written_ && view_->isVisible();
    if (openFirst) {
      vn::platform::GameObject* row = app_->engine().Find("0000Category");
      ready_ = ready_ && row;
      if (row) app_->engine().QueueTap(row);
    }
    for (int i = 0; i < 3; ++i) Frame();
    QCoreApplication::processEvents();
  }
  bool ready() const { return ready_; }
  vn::player::SceneView& view() { return *view_; }
  vn::platform::Engine& engine() { return app_->engine(); }

  void Frame() { view_->Step(1.0f / 60.0f); }
  // An engine frame and a paint of the whole window.
  void PaintedFrame() {
    Frame();
    view_->repaint();
  }
  // A tap on the shown object of that name, the frame it runs in and what it paints.
  void TapFrame(const char* name) {
    if (vn::platform::GameObject* object = app_->engine().Find(name))
      app_->engine().QueueTap(object);
    PaintedFrame();
  }
  // A wheel notch over the list, alternately down and up, then a frame and what it paints.
  void ScrollFrame() {
    const QPointF at(270, 480);
    down_ = !down_;
    QWheelEvent event(at, view_->mapToGlobal(at), QPoint(), QPoint(0, down_ ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_.get(), &event);
    Frame();
    // Painted now: an update the wheel asked for would wait for the event loop, and the time
    // would leave out the paint.
    view_->repaint();
  }

 private:
  Folder folder_;
  bool written_ = false;
  bool ready_ = false;
  bool down_ = false;
  std::unique_ptr<vn::App> app_;
  std::unique_ptr<vn::player::SceneView> view_;
};

double Seconds(QElapsedTimer& timer) {
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

template <class Small, class Large>
void Paired(benchmark::State& state, NotesWindow& small, NotesWindow& large, Small smallFrame,
            Large largeFrame) {
  if (!small.ready() || !large.ready()) {
    state.SkipWithError("the notes screen did not start");
    return;
  }
  double smallTime = 0, largeTime = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    smallFrame();
    smallTime += Seconds(timer);
    timer.restart();
    largeFrame();
    largeTime += Seconds(timer);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["small_ms"] = smallTime / n * 1e3;
  state.counters["large_ms"] = largeTime / n * 1e3;
  state.counters["ratio"] = largeTime / smallTime;
}

// A painted frame with the 9,999-note list open against one with a 1-note list open.
void BM_PaintedFrame(benchmark::State& state) {
  NotesWindow small(1, 1, true), large(1, 9999, true);
  Paired(
      state, small, large, [&] { small.PaintedFrame(); }, [&] { large.PaintedFrame(); });
}
BENCHMARK(BM_PaintedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Scrolling the 9,999-note list against a painted frame of the 1-note list.
void BM_ScrollFrame(benchmark::State& state) {
  NotesWindow small(1, 1, true), large(1, 9999, true);
  Paired(
      state, small, large, [&] { small.PaintedFrame(); }, [&] { large.ScrollFrame(); });
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the 9,999-note category after the 1-note one, then again at once, in each iteration.
void BM_ReopenAgainstOpen(benchmark::State& state) {
  NotesWindow window(2, 9999, false);
  if (!window.ready()) {
    state.SkipWithError("the notes screen did not start");
    return;
  }
  double open = 0, reopen = 0;
  for (auto _ : state) {
    window.TapFrame("0001Category");
    window.TapFrame("btnMain");
    QElapsedTimer timer;
    timer.start();
    window.TapFrame("0000Category");
    open += Seconds(timer);
    window.TapFrame("btnMain");
    timer.restart();
    window.TapFrame("0000Category");
    reopen += Seconds(timer);
    window.TapFrame("btnMain");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["open_ms"] = open / n * 1e3;
  state.counters["reopen_ms"] = reopen / n * 1e3;
  state.counters["ratio"] = reopen / open;
}
BENCHMARK(BM_ReopenAgainstOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The window left alone with its clock running: the share of one core it takes.
void IdleWindow(benchmark::State& state, int categories, int notes, bool openFirst) {
  NotesWindow window(categories, notes, openFirst);
  if (!window.ready()) {
    state.SkipWithError("the notes screen did not start");
    return;
  }
  constexpr int kMilliseconds = 2000;
  for (auto _ : state) {
    window.view().StartClock();
    const double cpu = CpuSeconds();
    const long frames = window.engine().time().frameCount;
    QElapsedTimer timer;
    timer.start();
    QTimer::singleShot(kMilliseconds, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    const double real = Seconds(timer);
    window.view().StopClock();
    state.counters["core_percent"] = (CpuSeconds() - cpu) / real * 100.0;
    // The clock's wake-ups: engine frames a second (the few after the start included).
    state.counters["frames_per_second"] =
        static_cast<double>(window.engine().time().frameCount - frames) / real;
  }
}

void BM_IdleOneNote(benchmark::State& state) {
  IdleWindow(state, 1, 1, true);
}
BENCHMARK(BM_IdleOneNote)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_IdleHundredCategories(benchmark::State& state) {
  IdleWindow(state, 100, 1, false);
}
BENCHMARK(BM_IdleHundredCategories)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_IdleLargeList(benchmark::State& state) {
  IdleWindow(state, 1, 9999, true);
}
BENCHMARK(BM_IdleLargeList)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The window's own font, as the program sets it.
  if (QFontDatabase::hasFamily("Noto Sans")) QApplication::setFont(QFont("Noto Sans"));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
