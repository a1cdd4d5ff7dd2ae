#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "audio/WavFixture.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioResample.h"
#include "platform/audio/FileMicrophone.h"
#include "platform/audio/SharedMicrophone.h"
#include "platform/audio/WavFile.h"

namespace vn::platform {
namespace {

using testing_support::MakeWav;
using testing_support::Ramp;

float Pcm(std::int16_t v) {
  return static_cast<float>(v) / 32768.0f;
}

TEST(AudioClipTest, RejectsImpossibleShapes) {
  struct Case {
    int length, channels, frequency;
  };
  for (const Case& c : {Case{-1, 1, 16000}, Case{10, 0, 16000}, Case{10, 1, 0}})
    EXPECT_THROW(AudioClip::Create("c", c.length, c.channels, c.frequency), std::invalid_argument)
        << c.length << " " << c.channels << " " << c.frequency;
  EXPECT_EQ(AudioClip::Create("empty", 0, 1, 16000)->data().size(), 0u);
}

TEST(AudioClipTest, ReadsAndWritesWrapAroundTheEnd) {
  auto clip = AudioClip::Create("loop", 4, 2, 8000);
  const std::vector<float> in = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(clip->SetData(in, 3));  // frame 3, then frames 0 and 1
  EXPECT_EQ(clip->data(), (std::vector<float>{3, 4, 5, 6, 0, 0, 1, 2}));
  std::vector<float> out(4);
  ASSERT_TRUE(clip->GetData(out, 3));
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_FALSE(clip->GetData(out, 4));
  EXPECT_FALSE(clip->SetData(in, -1));
  EXPECT_FALSE(AudioClip::Create("empty", 0, 1, 8000)->GetData(out, 0));
}

TEST(AudioClipTest, SixteenBitClipReadsAndWritesThroughItsSixteenBitValues) {
  auto clip = AudioClip::CreatePcm16("take", {32767, -16383, 0, 100}, 2, 8000);
  EXPECT_EQ(clip->samples(), 2);
  EXPECT_TRUE(clip->isPcm16());
  EXPECT_THROW(clip->data(), std::logic_error);
  std::vector<float> out(4);
  ASSERT_TRUE(clip->GetData(out, 1));  // frame 1, then frame 0
  EXPECT_EQ(out, (std::vector<float>{0.0f, 100 / 32767.0f, 1.0f, -16383 / 32767.0f}));
  ASSERT_TRUE(clip->SetData(std::vector<float>{0.5f, 2.0f}, 1));
  EXPECT_EQ(clip->pcm16(), (std::vector<std::int16_t>{32767, -16383, 16383, 32767}));
  EXPECT_THROW(AudioClip::CreatePcm16("odd", {1, 2, 3}, 2, 8000), std::invalid_argument);
}

TEST(WavFileTest, DecodesPcmFrames) {
  const std::vector<std::int16_t> samples = {0, 16384, -32768, 32767, -1, 1};
  const WavAudio mono = ParseWav(MakeWav(samples, 1, 22050));
  EXPECT_EQ(mono.channels, 1);
  EXPECT_EQ(mono.sampleRate, 22050);
  ASSERT_EQ(mono.samples.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_FLOAT_EQ(mono.samples[i], Pcm(samples[i]));

  const WavAudio stereo = ParseWav(MakeWav({1, 2, 3, 4, 5}, 2, 8000));
  EXPECT_EQ(stereo.channels, 2);
  EXPECT_EQ(stereo.samples.size(), 4u);  // the odd half frame is dropped
}

TEST(WavFileTest, SkipsOtherChunksIncludingPadding) {
  std::vector<std::uint8_t> bytes = MakeWav({100, -100}, 1, 16000);
  // An odd-sized chunk between "fmt " and "data" is followed by one pad byte.
  const std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  bytes.insert(bytes.begin() + 36, list.begin(), list.end());
  const WavAudio audio = ParseWav(bytes);
  ASSERT_EQ(audio.samples.size(), 2u);
  EXPECT_FLOAT_EQ(audio.samples[1], Pcm(-100));
}

TEST(WavFileTest, ReadsExtensibleFormatAndCutsAnOverlongDataChunk) {
  std::vector<std::uint8_t> bytes = MakeWav({7, 8, 9}, 1, 16000);
  bytes[20] = 0xFE;  // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format
  bytes[21] = 0xFF;
  bytes[16] = 40;
  // Extension size, valid bits, channel mask, then the PCM sub-format's GUID.
  std::vector<std::uint8_t> extension = {22, 0, 16,   0, 0,    0, 0, 0,    1, 0,    0,    0,
                                         0,  0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  bytes.insert(bytes.begin() + 36, extension.begin(), extension.end());
  // A streaming writer leaves the data size at its maximum.
  const size_t dataSize = 36 + extension.size() + 4;
  for (size_t i = 0; i < 4; ++i) bytes[dataSize + i] = 0xFF;
  const WavAudio audio = ParseWav(bytes);
  ASSERT_EQ(audio.samples.size(), 3u);
  EXPECT_FLOAT_EQ(audio.samples[2], Pcm(9));
}

// Read from a file a block at a time and mixed down as it is decoded, a recording gives what
// decoding it whole and mixing it down gives.
TEST(WavFileTest, ReadingMonoFromAFileEqualsDecodingWholeAndMixingDown) {
  testing_support::TempDir dir;
  std::vector<std::int16_t> ramp(70000);  // more than one block of the reader
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = Ramp(i);
  std::vector<std::uint8_t> padded = MakeWav({100, -100, 7}, 1, 16000);
  const std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  padded.insert(padded.begin() + 36, list.begin(), list.end());
  std::vector<std::uint8_t> overlong = MakeWav(ramp, 2, 48000);
  for (size_t i = 40; i < 44; ++i) overlong[i] = 0xFF;
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"mono", MakeWav(ramp, 1, 16000)},
      {"stereo with a half frame", MakeWav({1, 2, 3, 4, 5}, 2, 8000)},
      {"a padded chunk before the data", padded},
      {"stereo, data size left at its maximum", overlong},
  };
  for (const auto& [what, bytes] : cases) {
    const auto path = dir.path() / "f.wav";
    testing_support::WriteFile(path, bytes);
    const WavAudio whole = ParseWav(bytes);
    const WavAudio mono = ReadWavMono(path);
    EXPECT_EQ(mono.channels, 1) << what;
    EXPECT_EQ(mono.sampleRate, whole.sampleRate) << what;
    EXPECT_EQ(mono.samples, DownmixToMono(whole.samples, whole.channels)) << what;
    EXPECT_EQ(ReadWav(path).samples, whole.samples) << what;
  }
  EXPECT_THROW(ReadWavMono(dir.path() / "missing.wav"), WavError);
}

// The lossless kinds of file sox makes from a 16-bit recording decode to its very samples.
TEST(WavFileTest, LosslessFormatsDecodeToTheSamplesTheyHold) {
  testing_support::TempDir dir;
  std::vector<std::int16_t> ramp(40000);  // stereo, more than one block of the reader
  for (size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = static_cast<std::int16_t>(i % 2 ? -Ramp(i) : Ramp(i));
  const auto source = dir.path() / "source.wav";
  testing_support::WriteFile(source, MakeWav(ramp, 2, 44100));
  const WavAudio expected = ReadWav(source);
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"s24.wav", "-b 24"},
      {"s32.wav", "-b 32 -e signed-integer"},
      {"f32.wav", "-b 32 -e floating-point"},
      {"f64.wav", "-b 64 -e floating-point"},
      {"speech.flac", "-b 16"},
      {"speech24.flac", "-b 24"},
  };
  for (const auto& [name, options] : cases) {
    const auto file = dir.path() / name;
    const std::string command =
        "sox -R '" + source.string() + "' " + options + " '" + file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const WavAudio audio = ReadWav(file);
    EXPECT_EQ(audio.channels, 2) << name;
    EXPECT_EQ(audio.sampleRate, 44100) << name;
    EXPECT_EQ(audio.samples, expected.samples) << name;
    EXPECT_EQ(ReadWavMono(file).samples, DownmixToMono(expected.samples, 2)) << name;
  }
}

TEST(WavFileTest, RejectsWhatItCannotDecode) {
  const std::vector<std::uint8_t> good = MakeWav({1, 2}, 1, 16000);
  auto with = [&](size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> b = good;
    b[at] = value;
    return b;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"not RIFF", with(0, 'X')},
      {"an unknown format tag", with(20, 0x77)},
      {"no channels", with(22, 0)},
      {"no data chunk", with(36, 'x')},
      {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 12)},
  };
  for (const Case& c : cases) EXPECT_THROW(ParseWav(c.bytes), WavError) << c.what;
  EXPECT_THROW(ReadWav("/nonexistent/file.wav"), WavError);
}

TEST(AudioResampleTest, DownmixAverages) {
  EXPECT_EQ(DownmixToMono(std::vector<float>{0.2f, 0.4f, -1.0f, 0.0f}, 2),
            (std::vector<float>{0.3f, -0.5f}));
}

// The length of a recording at a common rate, once at another: samples × to / from, rounded to
// the nearest sample with halves up, and the end of the recording is in it, not silence.
TEST(AudioResampleTest, CommonRatesKeepTheLengthAndTheEnd) {
  struct Case {
    int from, to;
    size_t samples, expected;
  };
  const std::vector<Case> cases = {
      {8000, 16000, 8001, 16002},   {11025, 16000, 11026, 16001}, {22050, 16000, 22051, 16001},
      {44100, 16000, 44101, 16000}, {48000, 16000, 48001, 16000}, {48000, 16000, 48002, 16001},
      {96000, 16000, 96003, 16001}, {16000, 44100, 16001, 44103}, {16000, 16000, 1234, 1234},
      {44100, 48000, 4410, 4800},
  };
  for (const Case& c : cases) {
    const std::string what =
        std::to_string(c.samples) + " at " + std::to_string(c.from) + " to " + std::to_string(c.to);
    EXPECT_EQ(ResampledLength(c.samples, c.from, c.to), c.expected) << what;
    // A 440 Hz tone at half scale: its last tenth still has the tone's power (RMS 0.354).
    std::vector<float> tone(c.samples);
    for (size_t i = 0; i < tone.size(); ++i)
      tone[i] =
          0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / c.from));
    const std::vector<float> out = Resample(tone, c.from, c.to);
    ASSERT_EQ(out.size(), c.expected) << what;
    double power = 0.0;
    const size_t tail = out.size() / 10;
    for (size_t i = out.size() - tail; i < out.size(); ++i) power += out[i] * out[i];
    EXPECT_NEAR(std::sqrt(power / static_cast<double>(tail)), 0.354, 0.03) << what;
  }
  EXPECT_TRUE(Resample({}, 48000, 16000).empty());
  EXPECT_THROW(ResampledLength(10, 0, 16000), std::invalid_argument);
}

double Power(std::span<const float> x) {
  double sum = 0.0;
  for (float v : x) sum += static_cast<double>(v) * v;
  return sum / static_cast<double>(x.size());
}

// The amplitude of `hz` in `x` at `rate` (Goertzel).
double Amplitude(std::span<const float> x, double hz, int rate) {
  const double w = 2 * M_PI * hz / rate;
  double s1 = 0.0, s2 = 0.0;
  for (float v : x) {
    const double s = v + 2 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return 2 * std::sqrt(s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) /
         static_cast<double>(x.size());
}

// Everything a 16 kHz result holds is below 8 kHz, so from a 48 kHz sweep over 8.5 to 23.5 kHz
// it must hold (almost) nothing: what it holds is what folded down. A tone below 8 kHz passes.
TEST(AudioResampleTest, NothingAboveTheNewNyquistFoldsDown) {
  constexpr int kFrom = 48000;
  constexpr double kSeconds = 2.0;
  std::vector<float> sweep(static_cast<size_t>(kFrom * kSeconds));
  std::vector<float> tone(sweep.size());
  for (size_t i = 0; i < sweep.size(); ++i) {
    const double t = static_cast<double>(i) / kFrom;
    // Frequency 8500 + 7500 t Hz: the phase is its integral.
    sweep[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * (8500 * t + 3750 * t * t)));
    tone[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000 * t));
  }
  const double in = Power(sweep);

  // The measure sees folding: keeping every third sample folds the whole sweep down.
  std::vector<float> decimated(sweep.size() / 3);
  for (size_t i = 0; i < decimated.size(); ++i) decimated[i] = sweep[3 * i];
  EXPECT_GT(Power(decimated) / in, 0.5);

  const std::vector<float> folded = Resample(sweep, kFrom, 16000);
  ASSERT_EQ(folded.size(), 32000u);
  // The sweep's abrupt start and end splash over every frequency: only its middle is measured.
  const auto middle = std::span<const float>(folded).subspan(1600, 28800);
  EXPECT_LT(Power(middle) / in, 1e-8) << "folded power " << Power(middle) / in;

  const std::vector<float> passed = Resample(tone, kFrom, 16000);
  EXPECT_NEAR(Amplitude(passed, 1000, 16000), 0.5, 0.01);
}

// Read in pieces of any size, the stream gives what resampling at once gives, then silence.
TEST(AudioResampleTest, AStreamReadInPiecesEqualsTheWhole) {
  std::vector<float> source(30000);
  for (size_t i = 0; i < source.size(); ++i) source[i] = Pcm(Ramp(i)) - 0.45f;
  for (const auto& [from, to] : {std::pair{48000, 16000}, {8000, 16000}, {16000, 16000}}) {
    const std::vector<float> whole = Resample(source, from, to);
    ResampleStream stream(source, from, to);
    std::vector<float> pieces;
    for (size_t piece = 1; pieces.size() < whole.size() + 100; piece = piece * 3 + 1) {
      std::vector<float> part(piece);
      stream.Read(part);
      pieces.insert(pieces.end(), part.begin(), part.end());
    }
    ASSERT_EQ(stream.length(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i)
      ASSERT_NEAR(pieces[i], whole[i], 1e-6) << from << " to " << to << " at " << i;
    for (size_t i = whole.size(); i < pieces.size(); ++i) ASSERT_EQ(pieces[i], 0.0f);
  }
}

class FileMicrophoneTest : public ::testing::Test {
 protected:
  // Half a second of a ramp at 16 kHz.
  FileMicrophoneTest() : mic_("speech.wav", RampSamples(8000), 16000) {}

  static std::vector<float> RampSamples(size_t n) {
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = Pcm(Ramp(i));
    return out;
  }

  FileMicrophone mic_;
};

TEST_F(FileMicrophoneTest, ListsOneDeviceAndStartsOnlyThat) {
  EXPECT_EQ(mic_.devices(), std::vector<std::string>{"file:speech.wav"});
  EXPECT_EQ(mic_.Start("other", true, 1, 16000), nullptr);
  EXPECT_NE(mic_.Start("", true, 1, 16000), nullptr);
  mic_.SetAuthorized(false);
  EXPECT_FALSE(mic_.HasUserAuthorizedPermission());
  EXPECT_EQ(mic_.Start("file:speech.wav", true, 1, 16000), nullptr);
  mic_.RequestUserPermission();
  EXPECT_TRUE(mic_.HasUserAuthorizedPermission());
}

TEST_F(FileMicrophoneTest, DeliversByEngineTimeThenSilenceAndWraps) {
  auto clip = mic_.Start("file:speech.wav", true, 1, 16000);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->samples(), 16000);
  mic_.Poll(10.0f);  // the first step after Start only notes the time
  EXPECT_EQ(mic_.GetPosition(""), 0);
  mic_.Poll(10.25f);
  EXPECT_EQ(mic_.GetPosition(""), 4000);
  EXPECT_FLOAT_EQ(clip->data()[3999], Pcm(Ramp(3999)));
  mic_.Poll(10.75f);  // the file ends at 0.5 s: silence follows
  EXPECT_EQ(mic_.GetPosition(""), 12000);
  EXPECT_FLOAT_EQ(clip->data()[7999], Pcm(Ramp(7999)));
  EXPECT_EQ(clip->data()[8000], 0.0f);
  mic_.Poll(11.125f);  // past one second the looping clip starts over
  EXPECT_EQ(mic_.GetPosition(""), 2000);
  EXPECT_TRUE(mic_.IsRecording(""));
  mic_.End("");
  EXPECT_FALSE(mic_.IsRecording(""));
  mic_.Poll(12.0f);
  EXPECT_EQ(mic_.GetPosition(""), 2000);
}

TEST_F(FileMicrophoneTest, WithoutLoopStopsAtTheClipEnd) {
  mic_.Start("", false, 1, 16000);
  mic_.Poll(0.0f);
  mic_.Poll(1.5f);
  EXPECT_FALSE(mic_.IsRecording(""));
}

TEST_F(FileMicrophoneTest, SharedOneCaptureServesEveryoneUntilTheLastEnd) {
  auto device = std::make_shared<FileMicrophone>("speech.wav", RampSamples(8000), 16000);
  SharedMicrophone shared(device);
  auto first = shared.Start("", true, 1, 16000);
  ASSERT_NE(first, nullptr);
  shared.Poll(0.0f);
  shared.Poll(0.25f);
  // The second user joins the running capture: the device is not restarted from the start.
  EXPECT_EQ(shared.Start("file:speech.wav", true, 1, 16000), first);
  EXPECT_EQ(shared.GetPosition(""), 4000);
  EXPECT_EQ(shared.users(), 2);
  // Another format cannot be had from a device that is open in this one.
  EXPECT_EQ(shared.Start("", true, 1, 8000), nullptr);
  EXPECT_EQ(shared.Start("", false, 1, 16000), nullptr);
  EXPECT_EQ(shared.Start("other", true, 1, 16000), nullptr);
  EXPECT_EQ(shared.users(), 2);

  shared.End("");
  EXPECT_TRUE(device->IsRecording(""));
  shared.Poll(0.5f);
  EXPECT_EQ(shared.GetPosition(""), 8000);
  shared.End("");
  EXPECT_FALSE(device->IsRecording(""));
  shared.End("");  // one End too many changes nothing
  EXPECT_EQ(shared.users(), 0);

  // Closed, it opens afresh in any format.
  auto again = shared.Start("", true, 2, 8000);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, first);
  EXPECT_EQ(again->frequency(), 8000);
  EXPECT_EQ(shared.users(), 1);
}

TEST_F(FileMicrophoneTest, ASharedCaptureThatEndedOnItsOwnIsOverForEveryUser) {
  auto device = std::make_shared<FileMicrophone>("speech.wav", RampSamples(8000), 16000);
  SharedMicrophone shared(device);
  auto first = shared.Start("", false, 1, 16000);
  shared.Poll(0.0f);
  shared.Poll(1.5f);  // the clip is full and does not loop
  ASSERT_FALSE(shared.IsRecording(""));
  auto next = shared.Start("", false, 1, 16000);
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, first);
  EXPECT_TRUE(shared.IsRecording(""));
  EXPECT_EQ(shared.users(), 1);
}

TEST(MakeFileMicrophoneTest, MixesStereoDownAndResamplesToTheClipRate) {
  testing_support::TempDir dir;
  const auto path = dir.path() / "stereo.wav";
  // 8 kHz stereo: left 1000, right 3000 → mono 2000.
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 800; ++i) samples.insert(samples.end(), {1000, 3000});
  testing_support::WriteFile(path, MakeWav(samples, 2, 8000));
  auto mic = MakeFileMicrophone(path);
  EXPECT_EQ(mic->devices(), std::vector<std::string>{"file:stereo.wav"});
  auto clip = mic->Start("", true, 1, 16000);
  mic->Poll(0.0f);
  mic->Poll(0.2f);  // 0.1 s of file at 16 kHz plus 0.1 s of silence
  EXPECT_EQ(mic->GetPosition(""), 3200);
  EXPECT_NEAR(clip->data()[1000], Pcm(2000), 1e-5);
  EXPECT_EQ(clip->data()[1700], 0.0f);
  EXPECT_THROW(MakeFileMicrophone(dir.path() / "missing.wav"), WavError);
}

}  // namespace
}  // namespace vn::platform
