// Reading a notes file of 20,000 emptied categories (what the app writes when every note of a
// category is deleted) against a file of the same size holding notes: both must cost the same per
// byte. The ratio of the two times is the figure to watch.
#include <string>

#include <benchmark/benchmark.h>

#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"

namespace {

std::string EmptiedLists() {
  vn::NotesData data;
  data._Cat = std::make_shared<std::vector<vn::Category>>();
  for (int c = 0; c < 20000; ++c)
    data._Cat->push_back(
        {0, c % 5, "Category " + std::to_string(c), std::make_shared<std::vector<vn::Notes>>()});
  return vn::WriteNotesXml(data);
}

// Notes in ten categories, grown until the file is as large as `size`.
std::string NotesOfSize(size_t size) {
  vn::NotesData data;
  data._Cat = std::make_shared<std::vector<vn::Category>>();
  for (int c = 0; c < 10; ++c)
    data._Cat->push_back(
        {0, c % 5, "Category " + std::to_string(c), std::make_shared<std::vector<vn::Notes>>()});
  for (int n = 0; vn::WriteNotesXml(data).size() < size; n += 100)
    for (int i = 0; i < 100; ++i)
      data._Cat->at(static_cast<size_t>((n + i) % 10))
          ._Note->push_back({0, i % 5, "Note " + std::to_string(n + i), "buy milk & bread"});
  return vn::WriteNotesXml(data);
}

const std::string& Emptied() {
  static const std::string text = EmptiedLists();
  return text;
}

void BM_LoadEmptiedLists(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vn::ReadNotesXml(Emptied()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Emptied().size()));
}
BENCHMARK(BM_LoadEmptiedLists)->Unit(benchmark::kMillisecond);

void BM_LoadNotesOfTheSameSize(benchmark::State& state) {
  static const std::string text = NotesOfSize(Emptied().size());
  for (auto _ : state) benchmark::DoNotOptimize(vn::ReadNotesXml(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadNotesOfTheSameSize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
