#pragma once

#include <optional>
#include <string>
#include <vector>

#include "speechd/Decoder.h"
#include "speechd/Request.h"

namespace vn::speechd {

// How much better, in decoder score per frame, the phrase grammar's path must fit a clip than
// free dictation's before its phrase goes first. Measured on flite and espeak-ng sentences
// (see docs/architecture.md): the spoken phrase fits 7 to 36 better, any other phrase at most
// 4 better (when the grammar forces it at all).
inline constexpr double kHintMargin = 5.0;

struct Alternative {
  std::string transcript;
  std::optional<double> confidence;  // on the first alternative only, as the service does
  std::vector<WordTiming> words;     // on the first, when word time offsets were asked for
};

// No alternatives: no words heard.
struct Recognition {
  std::vector<Alternative> alternatives;
};

// Decodes the job's clip with `decoder`: free dictation, its n-best list, and the phrase hints
// (as a grammar) placed by kHintMargin.
Recognition Recognize(Decoder& decoder, const RecognizeJob& job);

}  // namespace vn::speechd
