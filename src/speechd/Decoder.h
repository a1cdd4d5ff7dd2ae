#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "speechd/UserWords.h"

struct ps_decoder_s;
struct ps_seg_s;

namespace vn::speechd {

struct DecoderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where the acoustic model, language model and pronouncing dictionary live.
struct ModelPaths {
  std::filesystem::path hmm;
  std::filesystem::path lm;
  std::filesystem::path dict;

  // The Debian en-US model under `dir` (en-us/, en-us.lm.bin, cmudict-en-us.dict).
  static ModelPaths EnglishUnder(const std::filesystem::path& dir);
};

// What a decoder is set up with beyond its model. The defaults are the measured best (see
// bench/accuracy); the bench overrides them to measure others.
struct DecoderSettings {
  // Engine settings applied after ours, as ("-lw", "8") pairs.
  std::vector<std::pair<std::string, std::string>> engine;
  // Cut silence before and after the speech before decoding.
  bool trimSilence = true;
  // Bring the speech to one level first: off, since on held-out flite speech it added word
  // errors (rms 6.5% to 7.7%, slt 19.2% to 20.9%), and speech at -34 dB decodes as it is.
  bool normaliseLevel = false;
  // Words of the user's notes: those the dictionary lacks are added with a pronunciation, once,
  // here, so every clip meets the same language model. Words already in it are left alone.
  std::vector<UserWord> words;
};

struct WordTiming {
  std::string word;
  double start = 0;  // seconds from the clip's start
  double end = 0;
};

struct Hypothesis {
  std::string transcript;  // words separated by single spaces, fillers left out
  double confidence = 0;   // average word posterior, 0 to 1
  std::vector<WordTiming> words;
  // The decoder's path score per 10 ms frame, in its own log units (base 1.0001). Its
  // acoustic part is scaled against the best-fitting sound of each frame, so paths of
  // different searches over the same clip compare: a closer fit scores higher.
  double scorePerFrame = 0;
};

struct Dictation {
  Hypothesis best;                        // empty transcript: no words heard
  std::vector<std::string> alternatives;  // distinct n-best transcripts after `best`
};

// One PocketSphinx decoder. Not thread-safe: each worker thread owns one. Every clip is
// decoded as a whole utterance, so no state carries from one clip to the next.
class Decoder {
 public:
  // Throws DecoderError when the model cannot be loaded.
  explicit Decoder(const ModelPaths& model, const DecoderSettings& settings = {});
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Free dictation with the language model; up to `maxAlternatives` - 1 alternatives.
  Dictation Dictate(std::span<const std::int16_t> pcm16k, int maxAlternatives);

  // Decodes the clip with a grammar of `phrases` (each a space-separated list of dictionary
  // words); an empty transcript when no phrase fits at all. Throws DecoderError when the
  // grammar is refused.
  Hypothesis MatchPhrases(std::span<const std::int16_t> pcm16k,
                          const std::vector<std::string>& phrases);

  bool HasWord(std::string_view lowerCaseWord) const;
  // How many of the settings' words were added to the dictionary.
  size_t addedWords() const { return addedWords_; }

  // Sends the library's warnings and errors to our log and drops its chatter. Call once,
  // before any decoder exists.
  static void RouteLibraryLog();

 private:
  struct Span {
    size_t begin, end;  // samples
    double gain;
  };
  Span SpeechSpan(std::span<const std::int16_t> pcm16k) const;
  void Run(std::span<const std::int16_t> pcm16k);
  Hypothesis Best();
  void SetGrammar(const std::string& jsgf);
  void AddWords(const std::filesystem::path& dictionary, const std::vector<UserWord>& words);
  std::string WordOf(std::string_view decoded) const;
  std::string Transcript(ps_seg_s* segments) const;

  DecoderSettings settings_;
  std::vector<std::string> args_;
  double offsetSeconds_ = 0;  // where the decoded part of the last clip starts
  ps_decoder_s* ps_ = nullptr;
  std::string dictationSearch_;
  size_t addedWords_ = 0;
  // The dictionary's entries for the added words ("karen(1001)") and the words they stand for.
  std::unordered_map<std::string, std::string> added_;
};

}  // namespace vn::speechd
