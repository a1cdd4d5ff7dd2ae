#include "speechd/Decoder.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include <pocketsphinx.h>
#include <spdlog/spdlog.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fsg_model.h>
#include <sphinxbase/jsgf.h>

namespace vn::speechd {

namespace {

constexpr const char* kHintSearch = "hints";
constexpr double kFrameSeconds = 0.01;  // the model's frame rate is 100 per second

// The library's language model breaks when more than a few words are added to it (past ten,
// its lookups read outside their tables and the decoder crashes), so a word the dictionary
// lacks goes in as one more pronunciation of a name the model knows: in the language model it
// takes that name's place, and the transcript gives it back as the user's word. A favoured word
// stands in for a common name, any other for a rarer one.
constexpr const char* kFavouredStandIn = "john";  // unigram log10 -4.1
constexpr const char* kPlainStandIn = "karen";    // -5.1, about a word added with no weight
// Far above the dictionary's own numbered pronunciations ("read(2)").
constexpr int kFirstAddedVariant = 1000;

bool IsFiller(std::string_view word) {
  return word.empty() || word.front() == '<' || word.front() == '[' || word.front() == '+';
}

// "read(2)" is the dictionary's second pronunciation of "read".
std::string BaseWord(std::string_view word) {
  const size_t paren = word.find('(');
  return std::string(paren == std::string_view::npos ? word : word.substr(0, paren));
}

std::string JoinWords(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string word, out;
  while (in >> word) {
    if (IsFiller(word)) continue;
    if (!out.empty()) out += ' ';
    out += BaseWord(word);
  }
  return out;
}

void LibraryLog(void*, err_lvl_t level, const char* format, ...) {
  if (level < ERR_WARN) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string_view line(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
  if (line.empty()) return;
  if (level == ERR_WARN)
    spdlog::warn("pocketsphinx: {}", line);
  else
    spdlog::error("pocketsphinx: {}", line);
}

// Puts the dictation search back however the grammar decode ends.
struct SearchRestore {
  ps_decoder_t* ps;
  const std::string& name;
  ~SearchRestore() {
    if (ps_set_search(ps, name.c_str()) < 0) spdlog::error("cannot restore the dictation search");
    ps_unset_search(ps, kHintSearch);
  }
};

constexpr size_t kFrameSamples = 160;  // 10 ms at 16 kHz
// Silence kept either side of the speech: the weak sounds that start and end words ("f", "s")
// sit under the loudness threshold.
constexpr size_t kKeptFrames = 30;
constexpr double kTargetRms = 3000;  // about -21 dB under full scale: loud speech, no clipping
constexpr double kMostGain = 30;

std::vector<double> FrameLevels(std::span<const std::int16_t> pcm) {
  std::vector<double> levels;
  for (size_t at = 0; at + kFrameSamples <= pcm.size(); at += kFrameSamples) {
    double energy = 0;
    for (size_t i = at; i < at + kFrameSamples; ++i) energy += double(pcm[i]) * pcm[i];
    levels.push_back(std::sqrt(energy / kFrameSamples));
  }
  return levels;
}

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  const auto at =
      values.begin() + static_cast<std::ptrdiff_t>(q * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

}  // namespace

// The part of the clip worth decoding and the gain that brings its speech to one level. The
// speech is where the level stays well above the quietest tenth of the clip (its noise) for a
// few frames in a row.
Decoder::Span Decoder::SpeechSpan(std::span<const std::int16_t> pcm) const {
  Span span{0, pcm.size(), 1.0};
  const std::vector<double> levels = FrameLevels(pcm);
  if (levels.size() < 2 * kKeptFrames) return span;
  const double noise = Quantile(levels, 0.1);
  const double loud = Quantile(levels, 0.95);
  if (loud <= 0) return span;
  const double threshold = std::max(noise * 4, loud * 0.03);
  constexpr size_t kRun = 3;
  size_t first = levels.size(), last = 0, run = 0;
  for (size_t f = 0; f < levels.size(); ++f) {
    run = levels[f] > threshold ? run + 1 : 0;
    if (run < kRun) continue;
    first = std::min(first, f + 1 - kRun);
    last = f;
  }
  if (first > last) return span;
  if (settings_.trimSilence) {
    span.begin = first > kKeptFrames ? (first - kKeptFrames) * kFrameSamples : 0;
    span.end = std::min(pcm.size(), (last + 1 + kKeptFrames) * kFrameSamples);
  }
  if (settings_.normaliseLevel) {
    double peak = 1;
    for (size_t i = span.begin; i < span.end; ++i)
      peak = std::max(peak, std::abs(static_cast<double>(pcm[i])));
    span.gain = std::min({kTargetRms / loud, 32000.0 / peak, kMostGain});
  }
  return span;
}

ModelPaths ModelPaths::EnglishUnder(const std::filesystem::path& dir) {
  return {dir / "en-us", dir / "en-us.lm.bin", dir / "cmudict-en-us.dict"};
}

void Decoder::RouteLibraryLog() {
  err_set_logfp(nullptr);
  err_set_callback(&LibraryLog, nullptr);
}

Decoder::Decoder(const ModelPaths& model, const DecoderSettings& settings) : settings_(settings) {
  for (const auto& path : {model.hmm, model.lm, model.dict}) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
      throw DecoderError("speech model file missing: " + path.string());
  }
  // Without filler words inside the phrase grammar, a grammar decode of a clip that speaks
  // none of the phrases mostly ends with no result instead of a forced one. The front end keeps
  // the silence it finds: dropped, a pause would shrink and every later word be timed early.
  // At most 4,000 active states a frame (the library's default is far more): on note-like
  // sentences it halves the decoding time of noisy speech and takes a third off clean speech,
  // with the same word errors within a few tenths of a point.
  std::vector<std::pair<std::string, std::string>> named = {
      {"-hmm", model.hmm.string()}, {"-lm", model.lm.string()}, {"-dict", model.dict.string()},
      {"-fsgusefiller", "no"},      {"-remove_silence", "no"},  {"-maxhmmpf", "4000"}};
  // The library refuses a setting given twice: a later one replaces the earlier.
  for (const auto& setting : settings.engine) {
    auto same = std::find_if(named.begin(), named.end(),
                             [&](const auto& n) { return n.first == setting.first; });
    if (same != named.end())
      same->second = setting.second;
    else
      named.push_back(setting);
  }
  // The library may keep pointers into its arguments for the decoder's lifetime.
  for (const auto& [name, value] : named) {
    args_.push_back(name);
    args_.push_back(value);
  }
  std::vector<char*> argv;
  for (auto& a : args_) argv.push_back(a.data());
  cmd_ln_t* config =
      cmd_ln_parse_r(nullptr, ps_args(), static_cast<int32>(argv.size()), argv.data(), TRUE);
  if (!config) throw DecoderError("the speech decoder refused its settings");
  ps_ = ps_init(config);
  cmd_ln_free_r(config);
  if (!ps_) throw DecoderError("cannot load the speech model from " + model.hmm.string());
  const char* search = ps_get_search(ps_);
  dictationSearch_ = search ? search : "";
  AddWords(model.dict, settings_.words);
}

void Decoder::AddWords(const std::filesystem::path& dictionary,
                       const std::vector<UserWord>& words) {
  std::string lines;
  int variant = kFirstAddedVariant;
  for (const UserWord& word : words) {
    if (HasWord(word.text)) continue;
    const std::string phones = Pronounce(word.text);
    const char* standIn = word.favoured ? kFavouredStandIn : kPlainStandIn;
    if (phones.empty() || !HasWord(standIn)) continue;
    std::string entry = std::string(standIn) + "(" + std::to_string(variant++) + ")";
    lines += entry + " " + phones + "\n";
    added_.emplace(std::move(entry), word.text);
  }
  if (added_.empty()) return;

  // The library reads a dictionary only from a file: the model's, with the added words after it.
  std::string path = (std::filesystem::temp_directory_path() / "vn-speechd-dict-XXXXXX").string();
  const int fd = ::mkstemp(path.data());
  if (fd < 0) throw DecoderError("cannot make a file for the added words");
  ::close(fd);
  struct Remove {
    const std::string& path;
    ~Remove() { ::unlink(path.c_str()); }
  } remove{path};
  {
    std::ifstream in(dictionary, std::ios::binary);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << in.rdbuf() << lines;
    if (!in || !out.flush()) throw DecoderError("cannot write the dictionary with the added words");
  }
  if (ps_load_dict(ps_, path.c_str(), nullptr, nullptr) < 0)
    throw DecoderError("the decoder refused the dictionary with the added words");
  addedWords_ = added_.size();
  spdlog::info("{} word(s) of the user's added to the dictionary", addedWords_);
}

std::string Decoder::WordOf(std::string_view decoded) const {
  if (const auto it = added_.find(std::string(decoded)); it != added_.end()) return it->second;
  return BaseWord(decoded);
}

// The words of a path, fillers left out; an added word's entry becomes the word.
std::string Decoder::Transcript(ps_seg_t* seg) const {
  std::string out;
  for (; seg; seg = ps_seg_next(seg)) {
    const char* word = ps_seg_word(seg);
    if (!word || IsFiller(word)) continue;
    if (!out.empty()) out += ' ';
    out += WordOf(word);
  }
  return out;
}

Decoder::~Decoder() {
  if (ps_) ps_free(ps_);
}

bool Decoder::HasWord(std::string_view word) const {
  const std::string w(word);
  char* pron = ps_lookup_word(ps_, w.c_str());
  if (!pron) return false;
  ckd_free(pron);
  return true;
}

void Decoder::Run(std::span<const std::int16_t> whole) {
  const Span span = SpeechSpan(whole);
  offsetSeconds_ = static_cast<double>(span.begin) / (kFrameSamples / kFrameSeconds);
  std::span<const std::int16_t> pcm = whole.subspan(span.begin, span.end - span.begin);
  std::vector<std::int16_t> scaled;
  if (span.gain != 1.0) {
    scaled.resize(pcm.size());
    std::transform(pcm.begin(), pcm.end(), scaled.begin(), [&](std::int16_t x) {
      return static_cast<std::int16_t>(std::clamp(std::lround(x * span.gain), -32768L, 32767L));
    });
    pcm = scaled;
  }
  // A new stream resets the front end's noise estimate, which would otherwise carry over from
  // the previous clip and change what the next one decodes to.
  if (ps_start_stream(ps_) < 0) throw DecoderError("the decoder cannot start a stream");
  if (ps_start_utt(ps_) < 0) throw DecoderError("the decoder cannot start an utterance");
  // The whole clip as one utterance: fed in pieces, the cepstral mean of earlier clips
  // would carry over and the same clip could come out differently.
  const int rc = ps_process_raw(ps_, pcm.data(), pcm.size(), FALSE, TRUE);
  if (ps_end_utt(ps_) < 0 || rc < 0) throw DecoderError("the decoder failed on the audio");
}

Hypothesis Decoder::Best() {
  Hypothesis best;
  int32 score = 0;
  const char* hyp = ps_get_hyp(ps_, &score);
  if (!hyp) return best;
  // The hypothesis names each word by its base form, which for an added word is its stand-in.
  best.transcript = added_.empty() ? JoinWords(hyp) : Transcript(ps_seg_iter(ps_));
  if (best.transcript.empty()) return best;

  logmath_t* lmath = ps_get_logmath(ps_);
  double posteriorSum = 0;
  int words = 0;
  for (ps_seg_t* seg = ps_seg_iter(ps_); seg; seg = ps_seg_next(seg)) {
    int32 ascr = 0, lscr = 0, lback = 0;
    const int32 posterior = ps_seg_prob(seg, &ascr, &lscr, &lback);
    const char* word = ps_seg_word(seg);
    if (!word || IsFiller(word)) continue;
    int sf = 0, ef = 0;
    ps_seg_frames(seg, &sf, &ef);
    best.words.push_back({WordOf(word), offsetSeconds_ + sf * kFrameSeconds,
                          offsetSeconds_ + (ef + 1) * kFrameSeconds});
    posteriorSum += logmath_exp(lmath, posterior);
    ++words;
  }
  if (words > 0) best.confidence = posteriorSum / words;
  const int frames = ps_get_n_frames(ps_);
  if (frames > 0) best.scorePerFrame = static_cast<double>(score) / frames;
  return best;
}

Dictation Decoder::Dictate(std::span<const std::int16_t> pcm, int maxAlternatives) {
  Dictation out;
  if (pcm.empty()) return out;
  Run(pcm);
  out.best = Best();
  if (out.best.transcript.empty() || maxAlternatives <= 1) return out;

  // The n-best list repeats a transcript for every filler or pronunciation variant; a bound
  // on the walk keeps a long clip from spending seconds here.
  const int walk = 20 * maxAlternatives;
  int seen = 0;
  ps_nbest_t* nbest = ps_nbest(ps_);
  while (nbest && seen++ < walk &&
         static_cast<int>(out.alternatives.size()) < maxAlternatives - 1) {
    int32 score = 0;
    const char* hyp = ps_nbest_hyp(nbest, &score);
    if (hyp) {
      std::string text = added_.empty() ? JoinWords(hyp) : Transcript(ps_nbest_seg(nbest));
      bool known = text.empty() || text == out.best.transcript;
      for (const auto& a : out.alternatives) known = known || a == text;
      if (!known) out.alternatives.push_back(std::move(text));
    }
    nbest = ps_nbest_next(nbest);
  }
  if (nbest) ps_nbest_free(nbest);
  return out;
}

// The library's own ps_set_jsgf_string never frees the grammar it parses, so a long-running
// server would lose memory on every request with hints: parse and free it here instead.
void Decoder::SetGrammar(const std::string& jsgf) {
  std::unique_ptr<jsgf_t, decltype(&jsgf_grammar_free)> grammar(
      jsgf_parse_string(jsgf.c_str(), nullptr), &jsgf_grammar_free);
  if (!grammar) throw DecoderError("the decoder refused the phrase grammar");
  jsgf_rule_t* rule = jsgf_get_public_rule(grammar.get());
  if (!rule) throw DecoderError("the phrase grammar has no public rule");
  const float32 languageWeight = cmd_ln_float32_r(ps_get_config(ps_), "-lw");
  fsg_model_t* fsg = jsgf_build_fsg(grammar.get(), rule, ps_get_logmath(ps_), languageWeight);
  if (!fsg) throw DecoderError("the decoder refused the phrase grammar");
  // The search keeps its own reference to the model.
  const int set = ps_set_fsg(ps_, kHintSearch, fsg);
  fsg_model_free(fsg);
  if (set < 0) throw DecoderError("the decoder refused the phrase grammar");
}

Hypothesis Decoder::MatchPhrases(std::span<const std::int16_t> pcm,
                                 const std::vector<std::string>& phrases) {
  if (pcm.empty() || phrases.empty()) return {};
  std::string jsgf = "#JSGF V1.0;\ngrammar hints;\npublic <hint> = ";
  for (size_t i = 0; i < phrases.size(); ++i) jsgf += (i ? " | ( " : "( ") + phrases[i] + " )";
  jsgf += ";\n";
  SetGrammar(jsgf);
  SearchRestore restore{ps_, dictationSearch_};
  if (ps_set_search(ps_, kHintSearch) < 0) throw DecoderError("cannot switch to the grammar");
  Run(pcm);
  return Best();
}

}  // namespace vn::speechd
