// One save of a large notes file (10,000 notes in 100 categories, about 2.2 MB; and 100,000 notes,
// about 22 MB) against the cheapest possible rewrite of the same bytes. BM_SaveAgainstFloor is the
// figure: in each iteration one note changes as the screen changes it and the app's save runs
// (the kept bytes of the other categories, the crash-safe replace), then the floor writes the same
// bytes, in turns, so "ratio" (save / floor) comes from the same moments of the disk. Run with
// --benchmark_repetitions=5 and read the medians; set VN_BENCH_DIR to measure on a particular disk
// (default: the system temp folder).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "ScratchFolder.h"
#include "notes/NotesXmlWriter.h"
#include "platform/files/WholeFile.h"

namespace {

vn::NotesData LargeRecords(int notesEach) {
  vn::NotesData data;
  data._Cat = std::make_shared<std::vector<vn::Category>>();
  const std::string body =
      "Remember milk, remember bread, keys & wallet <before> the door.\nСписок: хлеб, молоко.";
  for (int c = 0; c < 100; ++c) {
    vn::Category category{0, c % 5, "Category " + std::to_string(c),
                          std::make_shared<std::vector<vn::Notes>>()};
    for (int n = 0; n < notesEach; ++n)
      category._Note->push_back({0, n % 5, "Note " + std::to_string(n) + " of " + std::to_string(c),
                                 body + std::to_string(n)});
    data._Cat->push_back(std::move(category));
  }
  return data;
}

// state.range(0) notes in all.
const vn::NotesData& Records(const benchmark::State& state) {
  static const vn::NotesData small = LargeRecords(100);
  static const vn::NotesData large = LargeRecords(1000);
  return state.range(0) > 10000 ? large : small;
}

// The crash-safe floor: write, fdatasync, rename, folder fsync.
bool FlushedWriteRename(const std::string& target, const std::string& bytes) {
  const std::string temp = target + ".tmp";
  const std::string dir = std::filesystem::path(target).parent_path().string();
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = fd >= 0 &&
            ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
            ::fdatasync(fd) == 0;
  ok = (fd >= 0 && ::close(fd) == 0) && ok && ::rename(temp.c_str(), target.c_str()) == 0;
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = ok && dirFd >= 0 && ::fsync(dirFd) == 0;
  if (dirFd >= 0) ::close(dirFd);
  return ok;
}

using vn::bench::Folder;

void BM_Serialize(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) {
    std::string bytes = vn::WriteNotesXml(Records(state));
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);

// The whole document made again, then the crash-safe replace.
void BM_Save(benchmark::State& state) {
  Folder folder;
  for (auto _ : state) {
    auto saved =
        vn::platform::ReplaceFileAtomically(folder.File(), vn::WriteNotesXml(Records(state)));
    if (!saved) state.SkipWithError(saved.error.c_str());
  }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(10000);

void BM_ReplaceOnly(benchmark::State& state) {
  Folder folder;
  const std::string bytes = vn::WriteNotesXml(Records(state));
  for (auto _ : state) {
    auto saved = vn::platform::ReplaceFileAtomically(folder.File(), bytes);
    if (!saved) state.SkipWithError(saved.error.c_str());
  }
}
BENCHMARK(BM_ReplaceOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(10000);

// The floor: the same bytes written and renamed with nothing flushed to disk.
void BM_BareWriteRename(benchmark::State& state) {
  Folder folder;
  const std::string bytes = vn::WriteNotesXml(Records(state));
  const std::string target = folder.File().string();
  const std::string temp = target + ".tmp";
  for (auto _ : state) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0)
      state.SkipWithError("bare write failed");
  }
}
BENCHMARK(BM_BareWriteRename)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(10000)
    ->Arg(100000);

// The floor of any crash-safe replace: the same write and rename, with the file's data and the
// folder flushed to disk, as a durable save must.
void BM_FlushedWriteRename(benchmark::State& state) {
  Folder folder;
  const std::string bytes = vn::WriteNotesXml(Records(state));
  for (auto _ : state)
    if (!FlushedWriteRename(folder.File().string(), bytes))
      state.SkipWithError("flushed write failed");
}
BENCHMARK(BM_FlushedWriteRename)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(10000)
    ->Arg(100000);

// What the app does on every change, against the floor, in turns.
void BM_SaveAgainstFloor(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Folder folder;
  Folder floorFolder;
  vn::NotesData data = Records(state);
  vn::NotesXmlPieces pieces;
  if (!vn::platform::ReplaceFileWithPieces(folder.File(), pieces.Write(data)))
    state.SkipWithError("first save failed");
  double saving = 0;
  double floor = 0;
  size_t size = 0;
  int edit = 0;
  for (auto _ : state) {
    // One note's text changes: new arrays on the way to it, the others shared.
    data._Cat = std::make_shared<std::vector<vn::Category>>(*data._Cat);
    vn::Category& category = (*data._Cat)[static_cast<size_t>(edit % 100)];
    category._Note = std::make_shared<std::vector<vn::Notes>>(*category._Note);
    (*category._Note)[0].fulltext = "edited " + std::to_string(edit++);

    const auto start = Clock::now();
    auto saved = vn::platform::ReplaceFileWithPieces(folder.File(), pieces.Write(data));
    const auto saveEnd = Clock::now();
    if (!saved) state.SkipWithError(saved.error.c_str());

    const std::string bytes = vn::WriteNotesXml(data);
    size = bytes.size();
    const auto floorStart = Clock::now();
    if (!FlushedWriteRename(floorFolder.File().string(), bytes))
      state.SkipWithError("flushed write failed");
    const auto floorEnd = Clock::now();

    const double save = std::chrono::duration<double>(saveEnd - start).count();
    saving += save;
    floor += std::chrono::duration<double>(floorEnd - floorStart).count();
    state.SetIterationTime(save);
  }
  state.counters["save_ms"] = saving * 1000 / static_cast<double>(state.iterations());
  state.counters["floor_ms"] = floor * 1000 / static_cast<double>(state.iterations());
  state.counters["ratio"] = floor > 0 ? saving / floor : 0;
  state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_SaveAgainstFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Arg(10000)
    ->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
