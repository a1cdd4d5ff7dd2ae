// Hands-free detectors in steady noise: for each detector ([speech] detector), the phrases it
// hands over, the share of time it spends in a phrase, and what the offline recognizer makes of
// those phrases. The scenes: 15 s of white noise at -60, -45 and -30 dB of full scale, and four
// flite sentences at -25 dB, 2 s apart, in -45 and in -30 dB noise. The microphone is fed 20 ms a
// frame, as the runtime tests feed it.
//   bench_vad_noise [pocketsphinx model folder]   (flags starting with -- are passed over)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/WavFile.h"
#include "platform/engine/Engine.h"
#include "speech/Register.h"
#include "speech/SpeechSettings.h"
#include "speech/VoxClient.h"
#include "speech/runtime.h"
#include "speechd/Decoder.h"
#include "speechd/Recognition.h"

namespace {

using namespace vn;

constexpr int kRate = 16000;
// 320 samples at 16000 a second last 0.02 s, the step Run passes to RunFrame; change one and the
// engine's clock no longer matches the audio.
constexpr int kPerFrame = 320;

// Stands in for the recording device: Start hands out a clip that works as a ring buffer, and Feed
// writes the scene into that same clip while the engine reads it.
class FedMicrophone : public platform::Microphone {
 public:
  std::vector<std::string> devices() const override { return {"fed"}; }
  // The device name and the loop flag are ignored. Feed does not resample, so a scene made at
  // kRate keeps its timing only when `frequency` is 16000 too.
  std::shared_ptr<platform::AudioClip> Start(const std::string&, bool, int lengthSec,
                                             int frequency) override {
    clip_ = platform::AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
    position_ = 0;
    return clip_;
  }
  int GetPosition(const std::string&) const override { return position_; }
  bool IsRecording(const std::string&) const override { return clip_ != nullptr; }
  void End(const std::string&) override { clip_.reset(); }
  bool HasUserAuthorizedPermission() const override { return true; }
  void RequestUserPermission() override {}
  void Poll(float) override {}
  // Needs a clip from Start that End has not dropped. Samples go in one at a time, so a frame may
  // cross the end of the ring: in a clip of 16000 samples, position 15999 is followed by 0.
  void Feed(std::span<const float> samples) {
    for (float v : samples) {
      clip_->SetData(std::span<const float>(&v, 1), position_);
      position_ = (position_ + 1) % clip_->samples();
    }
  }

 private:
  std::shared_ptr<platform::AudioClip> clip_;
  int position_ = 0;
};

struct Scene {
  std::string name;
  std::vector<float> samples;
  std::vector<std::string> words;  // what is said, in order
};

struct Figures {
  size_t phrases = 0;
  double inPhrase = 0;  // share of frames
  size_t wordsRight = 0, wordsHeard = 0;
};

std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Words of `reference` found in `heard` in the same order (longest common subsequence).
size_t InOrder(const std::vector<std::string>& reference, const std::vector<std::string>& heard) {
  std::vector<size_t> row(heard.size() + 1, 0);
  for (const auto& r : reference) {
    size_t diagonal = 0;
    for (size_t j = 1; j <= heard.size(); ++j) {
      // The old row[j] is saved before it is overwritten, as the next column needs it as its
      // diagonal. For "buy milk and" against "buy and milk" the row goes 0 1 1 1, then 0 1 1 2,
      // then 0 1 2 2, so the result is 2.
      const size_t up = row[j];
      row[j] = r == heard[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
      diagonal = up;
    }
  }
  return row[heard.size()];
}

// Speaks `text` into a file and returns it as 16 kHz mono samples. `n` keeps the sentences' files
// apart; `text` stands in single quotes in the shell command, so it must hold no apostrophe.
std::vector<float> Flite(const std::filesystem::path& dir, const std::string& text, int n) {
  const auto raw = dir / ("s" + std::to_string(n) + ".raw.wav");
  const auto wav = dir / ("s" + std::to_string(n) + ".wav");
  // sox runs only if flite succeeded, and a failure of either gives a non-zero status. -R makes
  // its dither repeatable, so the samples don't vary from run to run.
  const std::string command = "flite -voice rms -t '" + text + "' -o '" + raw.string() +
                              "' && sox -R '" + raw.string() + "' -r 16000 -c 1 -b 16 '" +
                              wav.string() + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("needs flite and sox");
  return platform::ReadWav(wav).samples;
}

// Plays one scene through a fresh engine, so no detector state passes from one run to the next.
// Phrases are only collected during the frames and are decoded after detection has stopped.
Figures Run(const Scene& scene, VoiceDetector kind, speechd::Decoder& decoder) {
  // Declared before the engine, which is given its address, so that it is destroyed after it.
  platform::BehaviourRegistry registry;
  RegisterSpeechBehaviours(registry);
  platform::Engine engine{platform::EngineOptions{{}, &registry}};
  auto settings = std::make_shared<SpeechSettings>();
  settings->configs = {Config{}};
  settings->baseUrl = "http://127.0.0.1:9";  // no HTTP client: nothing is sent
  settings->detector = kind;
  engine.services().Set<SpeechSettings>(settings);
  auto mic = std::make_shared<FedMicrophone>();
  platform::InstallMicrophone(engine, mic);
  auto& client = engine.AddBehaviour<VoxClient>(*engine.CreateRoot("Speech"), "VoxClient");
  std::vector<std::shared_ptr<platform::AudioClip>> clips;
  client.FinishedRecordEvent.Subscribe(
      [&](const std::shared_ptr<platform::AudioClip>& c) { clips.push_back(c); });
  auto& detector = engine.AddBehaviour<runtime>(*engine.CreateRoot("Runtime"), "runtime");
  engine.RunFrame(0.02f);
  detector.StartRuntimeDetection();

  Figures f;
  size_t frames = 0, inPhrase = 0;
  // Whole frames only: 15 s of noise make 240000 / 320 = 750 frames, and a remainder shorter than
  // 320 samples is not fed.
  for (size_t at = 0; at + kPerFrame <= scene.samples.size(); at += kPerFrame) {
    mic->Feed(std::span<const float>(scene.samples).subspan(at, kPerFrame));
    engine.RunFrame(0.02f);
    ++frames;
    inPhrase += detector.IsRecordingPhrase() ? 1 : 0;
  }
  detector.StopRuntimeDetection();
  // Counted after the stop, so a phrase handed over by the stop itself is included.
  f.phrases = clips.size();
  f.inPhrase = frames ? static_cast<double>(inPhrase) / static_cast<double>(frames) : 0;
  std::vector<std::string> heard;
  for (const auto& clip : clips) {
    std::vector<float> samples(static_cast<size_t>(clip->samples()));
    clip->GetData(samples, 0);
    speechd::RecognizeJob job;
    job.languageCode = "en-US";
    job.seconds = static_cast<double>(samples.size()) / kRate;
    // Clamped first so the result fits 16 bits: 1.2 becomes 32767, and 0.5 gives 16383.5, rounded
    // to 16384.
    for (float x : samples)
      job.pcm16k.push_back(
          static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f)));
    const speechd::Recognition r = speechd::Recognize(decoder, job);
    // A phrase without alternatives adds no words but still counts as a phrase. Words of all
    // phrases form one list, so a sentence cut in two can still match.
    if (!r.alternatives.empty())
      for (auto& w : Split(r.alternatives[0].transcript)) heard.push_back(w);
  }
  f.wordsHeard = heard.size();
  f.wordsRight = InOrder(scene.words, heard);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  // It prints one table and repeats nothing, so the flags every other benchmark takes
  // (--benchmark_repetitions=5) are passed over rather than read as the model folder.
  std::filesystem::path model = "/usr/share/pocketsphinx/model/en-us";
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--", 0) != 0) model = argv[i];
  speechd::Decoder::RouteLibraryLog();
  spdlog::set_level(spdlog::level::err);  // each phrase's request fails: nothing is sent
  speechd::Decoder decoder(speechd::ModelPaths::EnglishUnder(model));
  const auto dir = std::filesystem::temp_directory_path() / "vn-bench-vad";
  std::filesystem::create_directories(dir);

  // The fixed seed repeats the noise on each run. All scenes draw from this one generator, so
  // adding or reordering scenes changes the noise of those built later.
  std::mt19937 random(7);
  auto noise = [&](double db, size_t n) {
    // For noise with zero mean the deviation is the RMS level: -60 dB gives 0.001 and -30 dB about
    // 0.032.
    std::normal_distribution<float> d(0.0f, static_cast<float>(std::pow(10.0, db / 20.0)));
    std::vector<float> out(n);
    for (float& x : out) x = d(random);
    return out;
  };
  std::vector<Scene> scenes;
  for (double db : {-60.0, -45.0, -30.0})
    scenes.push_back(
        {"noise " + std::to_string(static_cast<int>(db)) + " dB", noise(db, 15 * kRate), {}});

  const std::vector<std::string> sentences = {
      "please call the dentist", "buy milk and bread after work",
      "the meeting is moved to thursday afternoon", "remind me to water the plants"};
  std::vector<std::vector<float>> voices;
  for (size_t k = 0; k < sentences.size(); ++k)
    voices.push_back(Flite(dir, sentences[k], static_cast<int>(k)));
  for (double db : {-45.0, -30.0}) {
    Scene speech{"speech -25 dB in noise " + std::to_string(static_cast<int>(db)) + " dB",
                 noise(db, 2 * kRate),
                 {}};
    for (size_t k = 0; k < sentences.size(); ++k) {
      const std::vector<float>& voice = voices[k];
      double energy = 0;
      size_t loud = 0;
      // Only samples above 0.01 count towards the level, so pauses within a sentence don't make it
      // seem quieter and raise the gain.
      for (float x : voice)
        if (std::fabs(x) > 0.01f) energy += double(x) * x, ++loud;
      // -25 dB is an RMS of about 0.056, so a voice whose loud samples have an RMS of 0.1 is
      // scaled by about 0.56.
      const double gain = std::pow(10.0, -25.0 / 20.0) / std::sqrt(energy / double(loud));
      // The noise covers the sentence and 2 s after it: a voice of 24000 samples gets 56000, of
      // which the last 32000 are noise alone.
      const std::vector<float> gap = noise(db, voice.size() + 2 * kRate);
      const size_t start = speech.samples.size();
      speech.samples.insert(speech.samples.end(), gap.begin(), gap.end());
      // Added to the noise rather than replacing it, so the background stays steady under the
      // speech.
      for (size_t i = 0; i < voice.size(); ++i)
        speech.samples[start + i] += static_cast<float>(voice[i] * gain);
      for (auto& w : Split(sentences[k])) speech.words.push_back(w);
    }
    scenes.push_back(std::move(speech));
  }
  std::filesystem::remove_all(dir);

  std::printf("| scene | detector | phrases | time in a phrase | words right | words heard |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const Scene& scene : scenes)
    for (VoiceDetector kind : {VoiceDetector::Threshold, VoiceDetector::WebRtc}) {
      // Both detectors get the same samples. Noise scenes have no words to match, so they print
      // 0/0 and any words heard there are false ones.
      const Figures f = Run(scene, kind, decoder);
      std::printf("| %s | %s | %zu | %.0f%% | %zu/%zu | %zu |\n", scene.name.c_str(),
                  kind == VoiceDetector::Threshold ? "threshold" : "webrtc", f.phrases,
                  100.0 * f.inPhrase, f.wordsRight, scene.words.size(), f.wordsHeard);
    }
  return 0;
}
