// The path from StopRecord to the request body for a 60-second recording at 16 kHz: the
// recorded samples become a clip, the clip a WAV image, the image Base64 and the whole a JSON
// request. Beside it, a plain memcpy of as many bytes as the body has, as a yardstick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "speech/Config.h"
#include "speech/SpeechRecognitionManager.h"

namespace {

constexpr int kRate = 16000;
constexpr int kSeconds = 60;

std::vector<float> Recording() {
  std::vector<float> samples(static_cast<size_t>(kRate) * kSeconds);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.3f * std::sin(static_cast<float>(i) * 0.0625f);
  return samples;
}

std::string Body(const std::vector<float>& recording) {
  auto clip = vn::platform::AudioClip::Create("RecordedVoice", static_cast<int>(recording.size()),
                                              1, kRate);
  clip->SetData(recording, 0);
  return vn::SpeechRecognitionManager::BuildRequestBody(*clip, vn::Config{}, nullptr,
                                                        vn::LanguageCode::en_GB);
}

void BM_StopToRequestBody(benchmark::State& state) {
  const std::vector<float> recording = Recording();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string body = Body(recording);
    bytes = body.size();
    benchmark::DoNotOptimize(body.data());
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_MemcpyOfBodySize(benchmark::State& state) {
  const size_t bytes = Body(Recording()).size();
  std::vector<char> from(bytes, 'x');
  std::vector<char> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace

BENCHMARK(BM_StopToRequestBody)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_MemcpyOfBodySize)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
