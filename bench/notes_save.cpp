// One save of a large notes file (10,000 notes in 100 categories, about 2 MB) against the cheapest
// possible rewrite of the same bytes. Run with --benchmark_repetitions=5; set VN_BENCH_DIR to
// measure on a particular disk (default: the system temp folder).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "ScratchFolder.h"
#include "notes/NotesXmlWriter.h"
#include "platform/files/WholeFile.h"

namespace {

vn::NotesData LargeRecords() {
  vn::NotesData data;
  data._Cat = std::make_shared<std::vector<vn::Category>>();
  const std::string body =
      "Remember milk, remember bread, keys & wallet <before> the door.\nСписок: хлеб, молоко.";
  for (int c = 0; c < 100; ++c) {
    vn::Category category{0, c % 5, "Category " + std::to_string(c),
                          std::make_shared<std::vector<vn::Notes>>()};
    for (int n = 0; n < 100; ++n)
      category._Note->push_back({0, n % 5, "Note " + std::to_string(n) + " of " + std::to_string(c),
                                 body + std::to_string(n)});
    data._Cat->push_back(std::move(category));
  }
  return data;
}

const vn::NotesData& Records() {
  static const vn::NotesData data = LargeRecords();
  return data;
}

using vn::bench::Folder;

void BM_Serialize(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) {
    std::string bytes = vn::WriteNotesXml(Records());
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond);

// What the app does on every change: serialize, then the crash-safe replace.
void BM_Save(benchmark::State& state) {
  Folder folder;
  for (auto _ : state) {
    auto saved = vn::platform::ReplaceFileAtomically(folder.File(), vn::WriteNotesXml(Records()));
    if (!saved) state.SkipWithError(saved.error.c_str());
  }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplaceOnly(benchmark::State& state) {
  Folder folder;
  const std::string bytes = vn::WriteNotesXml(Records());
  for (auto _ : state) {
    auto saved = vn::platform::ReplaceFileAtomically(folder.File(), bytes);
    if (!saved) state.SkipWithError(saved.error.c_str());
  }
}
BENCHMARK(BM_ReplaceOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same bytes written and renamed with nothing flushed to disk.
void BM_BareWriteRename(benchmark::State& state) {
  Folder folder;
  const std::string bytes = vn::WriteNotesXml(Records());
  const std::string target = folder.File().string();
  const std::string temp = target + ".tmp";
  for (auto _ : state) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0)
      state.SkipWithError("bare write failed");
  }
}
BENCHMARK(BM_BareWriteRename)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of any crash-safe replace: the same write and rename, with the file's data and the
// folder flushed to disk, as a durable save must.
void BM_FlushedWriteRename(benchmark::State& state) {
  Folder folder;
  const std::string bytes = vn::WriteNotesXml(Records());
  const std::string target = folder.File().string();
  const std::string temp = target + ".tmp";
  const std::string dir = folder.File().parent_path().string();
  for (auto _ : state) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0 &&
              ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
              ::fdatasync(fd) == 0;
    ok = (fd >= 0 && ::close(fd) == 0) && ok && ::rename(temp.c_str(), target.c_str()) == 0;
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && dirFd >= 0 && ::fsync(dirFd) == 0;
    if (dirFd >= 0) ::close(dirFd);
    if (!ok) state.SkipWithError("flushed write failed");
  }
}
BENCHMARK(BM_FlushedWriteRename)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
