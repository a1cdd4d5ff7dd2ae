#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vn::speechd {

// What a recognize request asks for, with its audio as 16 kHz mono 16-bit samples.
struct RecognizeJob {
  std::vector<std::int16_t> pcm16k;
  std::string languageCode;  // as sent, e.g. "en-GB"
  int maxAlternatives = 1;
  bool wordTimeOffsets = false;
  bool automaticPunctuation = false;  // capitals and full stops in the transcript
  bool spokenPunctuation = false;     // "comma", "new paragraph" … as what they name
  std::vector<std::string> phrases;   // every phrase of every speech context, as sent
  double seconds = 0;                 // length of the audio
};

// Reads a recognize or long-running recognize body. Throws ApiError (400) for malformed JSON
// or Base64, missing audio, an encoding other than LINEAR16, a rate outside 8000 to 48000 Hz
// or one that disagrees with the WAV header, a language without a model, and (`sync`) more
// than one minute of audio.
RecognizeJob ParseRecognizeRequest(std::string_view body, bool sync);

// Standard Base64 (padding optional); nullopt-like false for anything else.
bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& out);

// True for "en" and every "en-…" tag, in any case.
bool IsEnglish(std::string_view languageCode);

}  // namespace vn::speechd
