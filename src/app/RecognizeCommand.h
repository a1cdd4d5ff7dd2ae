#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "speech/SpeechSettings.h"

namespace vn {

// Sends a 16-bit PCM WAV file (mixed down to mono, resampled to the configuration's rate)
// through the speech client and prints every transcript of the reply on a line of its own.
// `languageCode` is a LanguageCode name or tag ("de_DE", "de-DE"); empty keeps the configured
// language. Returns 0 after a reply (also one without words), 1 when the file cannot be read
// or the request fails (the failure text goes to `err`), 2 for an unknown language code.
int RunRecognizeCommand(const std::filesystem::path& wav, const std::string& languageCode,
                        const SpeechSettings& settings, std::ostream& out, std::ostream& err);

}  // namespace vn
