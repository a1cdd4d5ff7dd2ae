#include <sndfile.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/NotesTestSupport.h"
#include "platform/audio/WavFile.h"
#include "speechd/SpeechClips.h"

namespace vn::test {
namespace {

// A recording as users have it: `sox` options that make it from the spoken clip, or (for Opus,
// which sox cannot write) libsndfile itself.
struct Format {
  const char* what;
  const char* file;
  const char* sox;  // empty: written as Opus at 48 kHz
};

// Writes `mono` as Ogg Opus; false when this libsndfile has no Opus.
bool WriteOpus(const std::filesystem::path& path, const platform::WavAudio& mono) {
  SF_INFO info{};
  info.samplerate = mono.sampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS;
  if (!sf_format_check(&info)) return false;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const auto frames = static_cast<sf_count_t>(mono.samples.size());
  const bool written = sf_writef_float(file, mono.samples.data(), frames) == frames;
  return sf_close(file) == 0 && written;
}

std::string Recognize(const std::filesystem::path& file) {
  const std::string command =
      std::string("'") + VN_VOICENOTES_PATH + "' recognize '" + file.string() + "' 2>&1";
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return "(cannot run)";
  std::string text;
  char line[512];
  while (std::fgets(line, sizeof line, out)) text += line;
  const int status = ::pclose(out);
  return status == 0 ? text : "exit " + std::to_string(status) + ": " + text;
}

// Without a service key `recognize` uses the offline recognizer; every common kind of audio
// file, at any common rate and channel count, gives the words the plain 16 kHz clip gives.
TEST(AudioFiles, EveryCommonFormatGivesTheSameWordsThroughRecognize) {
  TempDir config;
  ::unsetenv("VOICENOTES_SPEECH_API_KEY");
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  ::setenv("VOICENOTES_SPEECHD", VN_SPEECHD_PATH, 1);
  testing_support::SpeechClips clips;
  const auto speech = clips.Flite("buy milk and bread after work");
  const std::vector<Format> formats = {
      {"16-bit WAV, 16 kHz", "s16.wav", "-b 16"},
      {"24-bit WAV, 44.1 kHz stereo", "s24.wav", "-b 24 -r 44100 -c 2"},
      {"32-bit integer WAV, 48 kHz", "s32.wav", "-b 32 -e signed-integer -r 48000"},
      {"32-bit float WAV, 22.05 kHz", "f32.wav", "-b 32 -e floating-point -r 22050"},
      {"64-bit float WAV, 96 kHz stereo", "f64.wav", "-b 64 -e floating-point -r 96000 -c 2"},
      {"FLAC, 48 kHz", "speech.flac", "-r 48000"},
      {"Ogg Vorbis, 44.1 kHz", "speech.ogg", "-r 44100"},
      {"Ogg Opus, 48 kHz", "speech.opus", ""},
  };
  const std::string expected = "Buy milk and bread after work.\n";
  for (const Format& f : formats) {
    const auto file = clips.dir() / f.file;
    if (*f.sox) {
      const std::string command =
          "sox -R '" + speech.string() + "' " + f.sox + " '" + file.string() + "' 2>/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    } else {
      const auto at48k = clips.dir() / "48k.wav";
      ASSERT_EQ(std::system(("sox -R '" + speech.string() + "' -r 48000 '" + at48k.string() +
                             "' 2>/dev/null")
                                .c_str()),
                0);
      if (!WriteOpus(file, platform::ReadWavMono(at48k))) {
        std::printf("this libsndfile cannot write Opus: %s left out\n", f.what);
        continue;
      }
    }
    EXPECT_EQ(Recognize(file), expected) << f.what;
  }
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("VOICENOTES_SPEECHD");
}

}  // namespace
}  // namespace vn::test
