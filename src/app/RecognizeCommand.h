#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "speech/SpeechSettings.h"

namespace vn {

// Sends a 16-bit PCM WAV file (mixed down to mono, resampled to the configuration's rate)
// through the speech client and prints every transcript of the reply on a line of its own.
// `languageCode` is a LanguageCode name or tag ("de_DE", "de-DE"); empty keeps the configured
// language. Recordings longer than a minute go as a long-running recognition. Returns 0 after a
// reply with words; 1 when the reply has none (a line saying so goes to `err`), when the file
// cannot be read or when the request fails (the failure text goes to `err`); 2 for an unknown
// language code.
int RunRecognizeCommand(const std::filesystem::path& wav, const std::string& languageCode,
                        const SpeechSettings& settings, std::ostream& out, std::ostream& err);

}  // namespace vn
