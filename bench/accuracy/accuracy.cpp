// Word errors of offline dictation on the sentences in dev.txt and held-out.txt, spoken by the
// voices under a clips folder (CLIPS/<voice>/<part>-<line>.wav, made by run.sh), each clean and
// with noise. Prints the word error rate per voice and part and the real-time factor (decoder
// CPU time over audio time). Run through run.sh, which makes the clips first.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioResample.h"
#include "platform/audio/WavFile.h"
#include "speechd/Decoder.h"
#include "speechd/UserWords.h"

namespace {

namespace fs = std::filesystem;
using vn::speechd::Decoder;
using vn::speechd::DecoderSettings;
using vn::speechd::ModelPaths;

// One unit of work: a sentence in one voice under one condition. The clean and noisy clips of a
// sentence name the same `file`, because the noise is mixed in after reading.
struct Clip {
  std::string part, voice, condition, reference;
  fs::path file;
};

// The outcome for the clip at the same index in the list. `words` counts the reference, not what
// was heard, so inserted words can push `errors` above it.
struct Result {
  int words = 0, errors = 0;
  double audioSeconds = 0, cpuSeconds = 0;
  std::string heard;
};

// Splits on whitespace only. Case and punctuation stay, so "Milk," and "milk" would count as
// different words.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Substitutions, insertions and deletions that turn `heard` into `said`.
int EditDistance(const std::vector<std::string>& said, const std::vector<std::string>& heard) {
  // One row of the distance table is enough: after round i, row[j] is the distance from the first
  // i words said to the first j words heard. The start row, 0, 1, 2 and so on, is the case where
  // nothing was said and every heard word is an insertion.
  std::vector<int> row(heard.size() + 1);
  for (size_t j = 0; j <= heard.size(); ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= said.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= heard.size(); ++j) {
      // The old value must be kept before it is overwritten, since it is the diagonal of the next
      // column. Said "buy milk" and heard "buy the milk", the row goes 0 1 2 3, then 1 0 1 2, then
      // 2 1 1 1, so the result is 1.
      const int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (said[i - 1] != heard[j - 1])});
      diagonal = up;
    }
  }
  return row[heard.size()];
}

// A room: a second of noise before and after the words, pink-ish noise 15 dB under the speech,
// and the whole 10 dB quieter than the clean clip. Seeded, so every run hears the same noise.
std::vector<float> WithNoise(const std::vector<float>& clean, unsigned seed) {
  double energy = 0;
  for (float x : clean) energy += double(x) * x;
  const double speechRms =
      std::sqrt(energy / static_cast<double>(std::max<size_t>(clean.size(), 1)));
  // Decibels of amplitude divide by 20, so 15 dB under is a factor of about 0.178. An empty clip
  // has a level of 0, which makes the gain 0 and the output silence.
  const double noiseRms = speechRms * std::pow(10.0, -15.0 / 20);
  const size_t pad = 16000;
  std::vector<double> noise(clean.size() + 2 * pad);
  // Unsigned arithmetic wraps, so the sequence depends on the seed alone; the 1 keeps seed 0 from
  // starting at 0. The caller's seed is the clip's place in the list, so the thread count does not
  // change the noise, but another choice of parts, voices or --every can.
  std::uint32_t state = seed * 2654435761u + 1;
  double b0 = 0, b1 = 0, b2 = 0, noiseEnergy = 0;
  for (double& n : noise) {
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits become a value from -1 up to, but not including, 1: 0 gives -1 and 2^23
    // gives 0.
    const double white = (static_cast<double>(state >> 8) / (1 << 24)) * 2 - 1;
    // A three-pole approximation of a 1/f spectrum.
    b0 = 0.99765 * b0 + white * 0.0990460;
    b1 = 0.96300 * b1 + white * 0.2965164;
    b2 = 0.57000 * b2 + white * 1.0526913;
    n = b0 + b1 + b2 + white * 0.1848;
    noiseEnergy += n * n;
  }
  // The filtered noise has no fixed level, so it is measured over its full length, padding
  // included, and scaled to the wanted one.
  const double gain =
      noiseRms / std::sqrt(noiseEnergy / static_cast<double>(std::max<size_t>(noise.size(), 1)));
  std::vector<float> out(noise.size());
  for (size_t i = 0; i < out.size(); ++i) {
    const double speech = i >= pad && i < pad + clean.size() ? clean[i - pad] : 0;
    // 0.316 is about 10^(-10/20), the 10 dB cut. It applies to speech and noise alike, which keeps
    // the 15 dB between them.
    out[i] = static_cast<float>((speech + noise[i] * gain) * 0.316);
  }
  return out;
}

std::vector<std::int16_t> ToPcm(const std::vector<float>& samples) {
  std::vector<std::int16_t> pcm(samples.size());
  std::transform(samples.begin(), samples.end(), pcm.begin(), [](float x) {
    // A sample of 1.0 gives 32768, one more than 16 bits hold, so it is clamped to 32767; -1.0
    // fits exactly as -32768.
    return static_cast<std::int16_t>(std::clamp(std::lround(x * 32768.0f), -32768L, 32767L));
  });
  return pcm;
}

// Counts the calling thread alone, so other workers running beside it do not inflate a clip's
// time. Both readings of a difference must come from the same thread.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Empty items are dropped: "dev,,held-out" gives two parts, and an empty text gives none.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, by);)
    if (!item.empty()) out.push_back(item);
  return out;
}

int Usage() {
  std::fprintf(stderr,
               "usage: bench_accuracy --sentences DIR --clips DIR [--model DIR] [--threads N]\n"
               "  [--parts dev,held-out] [--voices rms,awb,slt,kal,espeak]\n"
               "  [--conditions clean,noisy] [--every N] [--set -name=value]... [--no-trim]\n"
               "  [--level] [--words FILE]\n"
               "  [--errors]\n"
               "--every N takes every Nth sentence, for quicker trials. --words: a words file\n"
               "as voicenotes-speechd --words takes it.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path sentences, clips, model = "/usr/share/pocketsphinx/model/en-us";
  int threads = 1;
  size_t every = 1;
  bool showErrors = false;
  std::vector<std::string> parts = {"dev", "held-out"};
  std::vector<std::string> voices = {"rms", "awb", "slt", "kal", "espeak"};
  std::vector<std::string> conditions = {"clean", "noisy"};
  DecoderSettings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last matches no branch below and ends in the usage
    // text.
    const bool hasValue = i + 1 < argc;
    if (arg == "--sentences" && hasValue) {
      sentences = argv[++i];
    } else if (arg == "--clips" && hasValue) {
      clips = argv[++i];
    } else if (arg == "--model" && hasValue) {
      model = argv[++i];
    } else if (arg == "--threads" && hasValue) {
      threads = std::max(1, std::stoi(argv[++i]));
    } else if (arg == "--every" && hasValue) {
      // At least 1, because a step of 0 would keep the loop over the sentences from ever ending.
      every = static_cast<size_t>(std::max(1, std::stoi(argv[++i])));
    } else if (arg == "--parts" && hasValue) {
      parts = Split(argv[++i], ',');
    } else if (arg == "--voices" && hasValue) {
      voices = Split(argv[++i], ',');
    } else if (arg == "--conditions" && hasValue) {
      conditions = Split(argv[++i], ',');
    } else if (arg == "--set" && hasValue) {
      const std::string setting = argv[++i];
      // Only the first '=' splits, so a value may contain more of them. The name keeps its leading
      // dash.
      const size_t eq = setting.find('=');
      if (eq == std::string::npos) return Usage();
      settings.engine.emplace_back(setting.substr(0, eq), setting.substr(eq + 1));
    } else if (arg == "--words" && hasValue) {
      settings.words = vn::speechd::ReadUserWords(argv[++i]);
    } else if (arg == "--no-trim") {
      settings.trimSilence = false;
    } else if (arg == "--level") {
      settings.normaliseLevel = true;
    } else if (arg == "--errors") {
      showErrors = true;
    } else {
      return Usage();
    }
  }
  if (sentences.empty() || clips.empty()) return Usage();

  Decoder::RouteLibraryLog();
  std::vector<Clip> list;
  for (const auto& part : parts) {
    std::ifstream in(sentences / (part + ".txt"));
    if (!in) {
      std::fprintf(stderr, "no sentences: %s\n", (sentences / (part + ".txt")).c_str());
      return 1;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    // Files are numbered from 1 over the non-empty lines, and skipping does not renumber them:
    // with --every 3 the dev clips are dev-1.wav, dev-4.wav, dev-7.wav.
    for (const auto& voice : voices)
      for (size_t n = 0; n < lines.size(); n += every)
        for (const auto& condition : conditions)
          list.push_back({part, voice, condition, lines[n],
                          clips / voice / (part + "-" + std::to_string(n + 1) + ".wav")});
  }

  // Full size before the threads start, so nothing reallocates and each worker writes its own
  // elements without a lock.
  std::vector<Result> results(list.size());
  std::atomic<size_t> next{0};
  std::mutex failMutex;
  std::string failure;
  auto work = [&] {
    try {
      // Each worker builds one decoder and reuses it for its clips. This sits inside the try
      // because an exception leaving a thread would end the process.
      Decoder decoder(ModelPaths::EnglishUnder(model), settings);
      for (size_t i; (i = next++) < list.size();) {
        const Clip& clip = list[i];
        const auto wav = vn::platform::ReadWavMono(clip.file);
        std::vector<float> mono = vn::platform::Resample(wav.samples, wav.sampleRate, 16000);
        if (clip.condition == "noisy") mono = WithNoise(mono, static_cast<unsigned>(i));
        const auto pcm = ToPcm(mono);
        // Reading, resampling and adding noise stay outside the timed span, which covers the
        // decoding alone.
        const double started = ThreadCpuSeconds();
        const auto dictation = decoder.Dictate(pcm, 1);
        Result& r = results[i];
        r.cpuSeconds = ThreadCpuSeconds() - started;
        // Includes the padding: a noisy clip of 3 seconds of speech counts as 5.
        r.audioSeconds = static_cast<double>(pcm.size()) / 16000;
        r.heard = dictation.best.transcript;
        const auto said = Words(clip.reference);
        r.words = static_cast<int>(said.size());
        r.errors = EditDistance(said, Words(r.heard));
      }
    } catch (const std::exception& e) {
      std::lock_guard lock(failMutex);
      failure = e.what();
      // Leaves no index to take, so the other workers finish their current clip and stop.
      next = list.size();
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  if (!failure.empty()) {
    std::fprintf(stderr, "failed: %s\n", failure.c_str());
    return 1;
  }

  // Adds up counts rather than averaging rates, so long sentences weigh more: 1 error in 4 words
  // and 0 in 16 give 5%, not 12.5%.
  struct Sum {
    int words = 0, errors = 0;
    double audio = 0, cpu = 0;
    void Add(const Result& r) {
      words += r.words;
      errors += r.errors;
      audio += r.audioSeconds;
      cpu += r.cpuSeconds;
    }
  };
  std::map<std::string, Sum> byKey;
  for (size_t i = 0; i < list.size(); ++i) {
    const Clip& c = list[i];
    const Result& r = results[i];
    byKey[c.part + "|" + c.voice + "|" + c.condition].Add(r);
    byKey[c.part + "|" + c.voice + "|all"].Add(r);
    byKey[c.part + "|all|" + c.condition].Add(r);
    byKey[c.part + "|all|all"].Add(r);
    if (showErrors && r.errors > 0)
      std::printf("%s %s %s: \"%s\" heard as \"%s\"\n", c.part.c_str(), c.voice.c_str(),
                  c.condition.c_str(), c.reference.c_str(), r.heard.c_str());
  }
  std::printf("%-9s %-7s %-6s %8s %6s %6s\n", "part", "voice", "audio", "words", "WER%", "RTF");
  for (const auto& part : parts) {
    std::vector<std::string> vs = voices;
    vs.push_back("all");
    std::vector<std::string> cs = conditions;
    // With a single condition an "all" row would only repeat it.
    if (cs.size() > 1) cs.push_back("all");
    for (const auto& v : vs)
      for (const auto& c : cs) {
        // A part without sentences has no entry; the lookup then makes an empty one, and the
        // checks below print zeros instead of dividing by zero.
        const Sum& s = byKey[part + "|" + v + "|" + c];
        std::printf("%-9s %-7s %-6s %8d %6.1f %6.3f\n", part.c_str(), v.c_str(), c.c_str(), s.words,
                    s.words ? 100.0 * s.errors / s.words : 0.0,
                    s.audio > 0 ? s.cpu / s.audio : 0.0);
      }
  }
  return 0;
}
