/*
 * Plays one synthesized sentence to a single decoder three ways: bare, after silence, and very
 * quiet between silences. Clips are joined as WAV files, read back as floats, scaled to 16-bit
 * samples and given to Dictate. The same four words must return, with times counted from the start
 * of the padded clip.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/WavFile.h"
#include "speechd/Decoder.h"
#include "speechd/LocalSpeechd.h"
#include "speechd/SpeechClips.h"

namespace {

using vn::speechd::Decoder;
using vn::speechd::ModelPaths;
using vn::testing_support::SpeechClips;

std::vector<std::int16_t> Pcm(const std::filesystem::path& wav, double gain) {
  const auto audio = vn::platform::ReadWavMono(wav);
  std::vector<std::int16_t> pcm(audio.samples.size());
  // The gain must not exceed 1 for full-scale samples to fit 16 bits; at 0.02 a sample of 1.0
  // becomes 655.
  std::transform(audio.samples.begin(), audio.samples.end(), pcm.begin(),
                 [&](float x) { return static_cast<std::int16_t>(std::lround(x * gain * 32767)); });
  return pcm;
}

// The decoder hears only the speech of a clip, at one level; what it answers must still be the
// words said, timed where they are in the clip the caller gave.
TEST(DecoderFrontEnd, SilenceAroundAndQuietSpeechKeepTheWordsAndTheirTimes) {
  SpeechClips clips;
  Decoder decoder(ModelPaths::EnglishUnder(vn::testing_support::kModelDir));
  const auto sentence = clips.Flite("please call the dentist");
  struct Case {
    const char* name;
    double leadSeconds, tailSeconds, gain;
  } cases[] = {
      {"as spoken", 0, 0, 1.0},
      {"after a long silence", 2.0, 0, 1.0},
      {"between silences, very quiet", 1.5, 1.5, 0.02},
  };
  for (const Case& c : cases) {
    std::vector<std::filesystem::path> parts;
    if (c.leadSeconds > 0) parts.push_back(clips.Silence(c.leadSeconds));
    parts.push_back(sentence);
    if (c.tailSeconds > 0) parts.push_back(clips.Silence(c.tailSeconds));
    const auto pcm = Pcm(parts.size() == 1 ? sentence : clips.Join(parts), c.gain);
    const auto heard = decoder.Dictate(pcm, 1).best;
    EXPECT_EQ(heard.transcript, "please call the dentist") << c.name;
    // Stops here on a wrong count, since front() and back() below are undefined on an empty list.
    ASSERT_EQ(heard.words.size(), 4u) << c.name;
    EXPECT_GE(heard.words.front().start, c.leadSeconds) << c.name;
    EXPECT_LE(heard.words.front().start, c.leadSeconds + 0.5) << c.name;
    // Samples over 16000 give the whole clip's seconds; taking off the tail leaves where speech
    // ends.
    EXPECT_LE(heard.words.back().end, static_cast<double>(pcm.size()) / 16000 - c.tailSeconds)
        << c.name;
  }
}

}  // namespace
