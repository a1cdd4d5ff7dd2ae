/*
 * Turns the JSON body of a recognize call into a RecognizeJob, or throws an error that names the
 * offending field. ParseRecognizeRequest does the work in order: it parses the JSON, checks the
 * config, decodes the Base64 audio, reads it as WAV or raw samples, and brings it to 16 kHz mono.
 * The cheap config checks come before the audio work, so a bad setting is refused without decoding
 * anything. The small readers above it treat a JSON null like an absent member and reject a value
 * of the wrong type.
 */
#include "speechd/Request.h"

#include <algorithm>
#include <cmath>

#include <openssl/evp.h>
#include <nlohmann/json.hpp>

#include "platform/audio/AudioResample.h"
#include "platform/audio/WavFile.h"
#include "speechd/ApiError.h"
#include "speechd/JsonMapping.h"

namespace vn::speechd {

namespace {

using nlohmann::json;

constexpr int kModelRate = 16000;
constexpr double kSyncLimitSeconds = 60.0;

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// A tag fit to quote back in a message: letters, digits and dashes, not too long.
std::string Quotable(std::string_view code) {
  // The cut to 35 bytes comes before the filter, so it may split a multi-byte character; the
  // filter then drops the pieces, since only ASCII passes.
  std::string out;
  for (char c : code.substr(0, 35))
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_')
      out += c;
  return out;
}

// The pointer refers into `object`, so it must not outlive it. JSON null gives nullptr, as an
// absent member does.
const json* Member(const json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// `name` is the key to look up, `where` the path shown in the message. The fallback covers only an
// absent or null member: a wrong type throws rather than being converted, so "true" in quotes is
// no bool.
template <class T>
T Read(const json& object, const char* name, const char* where, T fallback) {
  const json* v = Member(object, name);
  if (!v) return fallback;
  if constexpr (std::is_same_v<T, bool>) {
    if (v->is_boolean()) return v->get<bool>();
  } else if constexpr (std::is_same_v<T, int>) {
    // The range is tested in 64 bits before narrowing, so 3000000000 is refused instead of
    // wrapping. 2.0 is refused too, because JSON holds it as a float.
    if (v->is_number_integer() && v->get<long long>() >= INT32_MIN &&
        v->get<long long>() <= INT32_MAX)
      return v->get<int>();
  } else {
    if (v->is_string()) return v->get<std::string>();
  }
  throw InvalidArgument(std::string("Invalid value at '") + where + "'.");
}

std::vector<std::string> Phrases(const json& config) {
  std::vector<std::string> phrases;
  const json* contexts = Member(config, "speechContexts");
  if (!contexts) return phrases;
  if (!contexts->is_array()) throw InvalidArgument("Invalid value at 'config.speech_contexts'.");
  for (const json& context : *contexts) {
    if (!context.is_object()) throw InvalidArgument("Invalid value at 'config.speech_contexts'.");
    const json* list = Member(context, "phrases");
    // A context without phrases is legal and adds nothing.
    if (!list) continue;
    if (!list->is_array())
      throw InvalidArgument("Invalid value at 'config.speech_contexts.phrases'.");
    for (const json& phrase : *list) {
      if (!phrase.is_string())
        throw InvalidArgument("Invalid value at 'config.speech_contexts.phrases'.");
      phrases.push_back(phrase.get<std::string>());
    }
  }
  return phrases;
}

// Resamples first and rounds to 16 bits last, so the rounding happens once.
std::vector<std::int16_t> ToModelRate(const std::vector<float>& mono, int rate) {
  const std::vector<float> at16k = platform::Resample(mono, rate, kModelRate);
  std::vector<std::int16_t> pcm(at16k.size());
  std::transform(at16k.begin(), at16k.end(), pcm.begin(), [](float x) {
    // The clamp is needed at the top end: 1.0 gives 32768, one more than an int16_t holds, and
    // becomes 32767, while -1.0 gives -32768 and fits.
    return static_cast<std::int16_t>(std::clamp(std::lround(x * 32768.0f), -32768L, 32767L));
  });
  return pcm;
}

}  // namespace

// `out` is cleared first, and empty text succeeds with no bytes, so callers must check for
// emptiness themselves.
bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& out) {
  out.clear();
  if (text.empty()) return true;
  std::string padded(text);
  while (padded.size() % 4) padded += '=';
  // Text made only of '=' finds no other character; npos + 1 wraps to 0, so `pad` is the whole
  // length, at least 4, and is refused below.
  const size_t pad = padded.size() - padded.find_last_not_of('=') - 1;
  // One character left over carries 6 bits, less than a byte, so no padding can complete it.
  if (pad > 2 || (text.size() % 4 == 1)) return false;
  // Checks everything before the padding, which also bars line breaks, spaces and an '=' in the
  // middle.
  for (size_t i = 0; i + pad < padded.size(); ++i)
    if (!IsBase64Char(padded[i])) return false;
  out.resize(padded.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(padded.data()),
                                static_cast<int>(padded.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts padding as zero bytes, so these are cut off: "TWE=" decodes to 3 bytes,
  // less 1 for the padding, leaving the 2 of "Ma".
  out.resize(static_cast<size_t>(n) - pad);
  return true;
}

bool IsEnglish(std::string_view code) {
  if (code.size() < 2) return false;
  const bool en = (code[0] == 'e' || code[0] == 'E') && (code[1] == 'n' || code[1] == 'N');
  // The third character must be a separator, so "en_US" passes and "eng" does not.
  return en && (code.size() == 2 || code[2] == '-' || code[2] == '_');
}

RecognizeJob ParseRecognizeRequest(std::string_view body, bool sync) {
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line tests.
  const json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object())
    throw InvalidArgument("Invalid JSON payload received.");
  // The members below are looked up by their camelCase names in this result, not in `parsed`.
  // `config` and `audio` point into it, so it has to stay alive and unchanged to the end.
  const json request = CanonicalRecognizeRequest(parsed, !sync);
  const json* config = Member(request, "config");
  if (!config || !config->is_object()) throw InvalidArgument("RecognitionConfig not set.");
  const json* audio = Member(request, "audio");
  if (!audio || !audio->is_object()) throw InvalidArgument("RecognitionAudio not set.");

  RecognizeJob job;
  job.languageCode = Read<std::string>(*config, "languageCode", "config.language_code", "");
  if (job.languageCode.empty())
    throw InvalidArgument("Invalid recognition 'config': bad language code.");
  if (!IsEnglish(job.languageCode)) {
    const std::string quoted = Quotable(job.languageCode);
    throw InvalidArgument("Offline recognition has no model for language \"" + quoted +
                          "\": it recognizes English only. To recognize other languages, set "
                          "the speech service key (apiKey in voicenotes.toml, or the "
                          "VOICENOTES_SPEECH_API_KEY environment variable).");
  }
  job.maxAlternatives = Read<int>(*config, "maxAlternatives", "config.max_alternatives", 1);
  if (job.maxAlternatives < 0 || job.maxAlternatives > 30)
    throw InvalidArgument("Invalid value at 'config.max_alternatives': must be 0 to 30.");
  // 0 is accepted and means the same as 1, so the job holds 1 to 30.
  job.maxAlternatives = std::max(job.maxAlternatives, 1);
  job.wordTimeOffsets =
      Read<bool>(*config, "enableWordTimeOffsets", "config.enable_word_time_offsets", false);
  job.automaticPunctuation = Read<bool>(*config, "enableAutomaticPunctuation",
                                        "config.enable_automatic_punctuation", false);
  job.spokenPunctuation =
      Read<bool>(*config, "enableSpokenPunctuation", "config.enable_spoken_punctuation", false);
  // Read only for its type check; the value is not used.
  Read<bool>(*config, "profanityFilter", "config.profanity_filter", false);
  job.phrases = Phrases(*config);

  const std::string encoding = Read<std::string>(*config, "encoding", "config.encoding", "");
  if (!encoding.empty() && encoding != "LINEAR16" && encoding != "ENCODING_UNSPECIFIED")
    throw InvalidArgument("Offline recognition decodes LINEAR16 audio only, not " +
                          Quotable(encoding) + ".");
  // 0 stands for "not given" from here on, whether the member is absent or is sent as 0.
  const int rate = Read<int>(*config, "sampleRateHertz", "config.sample_rate_hertz", 0);
  if (rate != 0 && (rate < 8000 || rate > 48000))
    throw InvalidArgument("sample_rate_hertz must be 8000 to 48000.");

  // A uri is refused even when content is sent beside it.
  if (Member(*audio, "uri"))
    throw InvalidArgument("Offline recognition reads audio.content only, not a uri.");
  const std::string content = Read<std::string>(*audio, "content", "audio.content", "");
  std::vector<std::uint8_t> bytes;
  if (!DecodeBase64(content, bytes)) throw InvalidArgument("Invalid value at 'audio.content'.");
  // Absent and empty content both decode to no bytes and end here.
  if (bytes.empty()) throw InvalidArgument("RecognitionAudio not set.");

  std::vector<float> mono;
  int audioRate = rate;
  // The container is told by its first four bytes, not by `encoding`, so a WAV needs neither an
  // encoding nor a rate in the config.
  if (bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF")) {
    platform::WavAudio wav;
    try {
      wav = platform::ParseWav(bytes);
    } catch (const platform::WavError& e) {
      throw InvalidArgument(std::string("Offline recognition cannot read the WAV audio: ") +
                            e.what());
    }
    // A config rate is compared with the header, never used in its place.
    if (rate != 0 && rate != wav.sampleRate)
      throw InvalidArgument("sample_rate_hertz (" + std::to_string(rate) +
                            ") in RecognitionConfig must either be unspecified or match the "
                            "value in the FLAC/WAV header (" +
                            std::to_string(wav.sampleRate) + ").");
    if (wav.sampleRate < 8000 || wav.sampleRate > 48000)
      throw InvalidArgument("The WAV header's sample rate must be 8000 to 48000.");
    audioRate = wav.sampleRate;
    mono = platform::DownmixToMono(wav.samples, wav.channels);
  } else {
    if (encoding.empty() || encoding == "ENCODING_UNSPECIFIED")
      throw InvalidArgument("Specify the encoding (LINEAR16) for audio without a WAV header.");
    // Raw samples carry no rate of their own. With this check and the header's range check,
    // `audioRate` is at least 8000 when it divides below.
    if (rate == 0) throw InvalidArgument("Specify sample_rate_hertz for LINEAR16 audio.");
    mono.resize(bytes.size() / 2);
    // Samples are little-endian: bytes 00 80 make 0x8000, which is -32768 as int16_t and -1.0
    // here. An odd last byte is ignored.
    for (size_t i = 0; i < mono.size(); ++i)
      mono[i] =
          static_cast<float>(static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8)) /
          32768.0f;
  }
  // Counted at the audio's own rate, before resampling: 12000 samples at 8000 Hz are 1.5 s.
  job.seconds = static_cast<double>(mono.size()) / audioRate;
  // Exactly 60 s still passes. Testing here spares resampling audio that is refused anyway.
  if (sync && job.seconds > kSyncLimitSeconds)
    throw InvalidArgument(
        "Sync input too long. For audio longer than 1 min use LongRunningRecognize with a "
        "'uri' parameter.");
  job.pcm16k = ToModelRate(mono, audioRate);
  return job;
}

}  // namespace vn::speechd
