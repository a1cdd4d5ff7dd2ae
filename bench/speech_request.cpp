// The path from StopRecord to the request body for a 60-second recording at 16 kHz: the take's
// 16-bit samples move into a clip, and the clip becomes the JSON request with the WAV image in
// Base64 inside, in one pass into the body's buffer. BM_BodyAgainstBase64 is the figure: in each
// iteration the body is made, then (the reference) the Base64 of the same WAV image already in
// memory, in turns, so "ratio" (body / Base64) comes from the same moments of the machine. A float
// clip (what the recognize command sends) takes the conversion of every sample on top. Run with
// --benchmark_repetitions=5 and read the medians.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "speech/AudioConvert.h"
#include "speech/Config.h"
#include "speech/SpeechRecognitionManager.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 16000;
constexpr int kSeconds = 60;

std::vector<float> Recording() {
  std::vector<float> samples(static_cast<size_t>(kRate) * kSeconds);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.3f * std::sin(static_cast<float>(i) * 0.0625f);
  return samples;
}

std::vector<std::int16_t> Take() {
  std::vector<std::int16_t> take;
  for (float sample : Recording()) take.push_back(vn::platform::Pcm16FromFloat(sample));
  return take;
}

std::string Body(vn::platform::AudioClip& clip) {
  return vn::SpeechRecognitionManager::BuildRequestBody(clip, vn::Config{}, nullptr,
                                                        vn::LanguageCode::en_GB);
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

void BM_BodyAgainstBase64(benchmark::State& state) {
  const std::vector<std::int16_t> recorded = Take();
  const std::vector<std::uint8_t> wav = vn::AudioConvert::ToWav(
      *vn::platform::AudioClip::CreatePcm16("RecordedVoice", recorded, 1, kRate));
  double making = 0;
  double encoding = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<std::int16_t> take = recorded;  // the recorder's, moved into the clip
    auto start = Clock::now();
    auto clip = vn::platform::AudioClip::CreatePcm16("RecordedVoice", std::move(take), 1, kRate);
    std::string body = Body(*clip);
    const double made = Seconds(start);
    benchmark::DoNotOptimize(body.data());
    bytes = body.size();
    body = {};

    start = Clock::now();
    std::string base64 = vn::AudioConvert::ToBase64(wav);
    benchmark::DoNotOptimize(base64.data());
    encoding += Seconds(start);
    making += made;
    state.SetIterationTime(made);
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
  state.counters["base64_ms"] = encoding * 1000 / static_cast<double>(state.iterations());
  state.counters["ratio"] = encoding > 0 ? making / encoding : 0;
}
BENCHMARK(BM_BodyAgainstBase64)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FloatClipBody(benchmark::State& state) {
  const std::vector<float> recording = Recording();
  auto clip = vn::platform::AudioClip::Create("RecordedVoice", static_cast<int>(recording.size()),
                                              1, kRate);
  clip->SetData(recording, 0);
  for (auto _ : state) {
    std::string body = Body(*clip);
    benchmark::DoNotOptimize(body.data());
  }
}
BENCHMARK(BM_FloatClipBody)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
