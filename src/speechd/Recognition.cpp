/*
 * Decodes a clip and merges several readings of it into one ranked list. Free dictation runs
 * first; if it hears words, the usable phrase hints are matched against the same audio. The
 * readings are then ordered, stripped of repeats, cut to the requested number and finally
 * punctuated. That order matters, because punctuation needs word timings that may be removed
 * afterwards.
 */
#include "speechd/Recognition.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "speechd/PhraseHints.h"
#include "speechd/Punctuation.h"

namespace vn::speechd {

namespace {

// The earlier entry wins, so its confidence and word timings survive a later duplicate.
void AddDistinct(std::vector<Alternative>& list, Alternative alternative) {
  for (const Alternative& a : list)
    if (a.transcript == alternative.transcript) return;
  list.push_back(std::move(alternative));
}

}  // namespace

Recognition Recognize(Decoder& decoder, const RecognizeJob& job) {
  Recognition out;
  Dictation dictation = decoder.Dictate(job.pcm16k, job.maxAlternatives);
  // With no dictated words the hints are not tried at all, so a grammar cannot force a phrase onto
  // such a clip.
  if (dictation.best.transcript.empty()) return out;

  std::optional<Hypothesis> hint;
  if (!job.phrases.empty()) {
    std::vector<std::string> unknown;
    const auto phrases = GrammarPhrases(
        job.phrases, [&](std::string_view w) { return decoder.HasWord(w); }, unknown);
    if (!unknown.empty())
      spdlog::warn("phrase hints: {} word(s) not in the dictionary left out, e.g. \"{}\"",
                   unknown.size(), unknown.front().substr(0, 40));
    if (!phrases.empty()) {
      Hypothesis h = decoder.MatchPhrases(job.pcm16k, phrases);
      if (!h.transcript.empty()) hint = std::move(h);
    }
  }

  std::vector<Alternative> list;
  Alternative best{dictation.best.transcript, dictation.best.confidence, dictation.best.words};
  // With dictation at -20 per frame, a hint at -15 goes first and one at -16 does not.
  const bool hintFirst = hint && hint->scorePerFrame >= dictation.best.scorePerFrame + kHintMargin;
  if (hintFirst) list.push_back({hint->transcript, hint->confidence, hint->words});
  AddDistinct(list, std::move(best));
  // A hint that falls short still goes ahead of the n-best list, so it is less likely to be cut
  // below.
  if (hint && !hintFirst) AddDistinct(list, {hint->transcript, {}, {}});
  for (std::string& text : dictation.alternatives) AddDistinct(list, {std::move(text), {}, {}});

  if (list.size() > static_cast<size_t>(job.maxAlternatives))
    list.resize(static_cast<size_t>(job.maxAlternatives));
  // Dictation's best reading arrives with confidence and timings, which must go if the hint
  // displaced it from first place.
  for (size_t i = 1; i < list.size(); ++i) {
    list[i].confidence.reset();
    list[i].words.clear();
  }
  const PunctuationRules rules{job.automaticPunctuation, job.spokenPunctuation};
  if (rules.automatic || rules.spoken) {
    // Different transcripts can become equal once written: with spoken marks on, "done period" and
    // "done full stop" both give "done.". Repeats are therefore removed again.
    std::vector<Alternative> written;
    for (Alternative& a : list) {
      // The pauses come from the first alternative's words, the only one that has them.
      a.transcript =
          Punctuate(a.words.empty() ? WordsOf(a.transcript) : WordsWithPauses(a.words), rules);
      AddDistinct(written, std::move(a));
    }
    list = std::move(written);
  }
  if (!job.wordTimeOffsets && !list.empty()) list.front().words.clear();
  out.alternatives = std::move(list);
  return out;
}

}  // namespace vn::speechd
