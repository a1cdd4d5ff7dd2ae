/*
 * Checks the way from an audio clip to the text sent for recognition. ToPcm16 converts one sample,
 * ToWav puts a 44-byte header before the samples, and ToBase64 encodes the bytes. ToContent and
 * AppendContent go from clip to Base64 in one call, so their results are compared with those
 * separate steps or decoded again. Clip builds float clips for this, while clips that already hold
 * 16-bit samples are made with CreatePcm16.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/audio/AudioClip.h"
#include "speech/AudioConvert.h"
#include "speech/AudioTools.h"
#include "speech/Config.h"
#include "speech/SpeechTestSupport.h"

namespace vn {
namespace {

// The samples are interleaved, and the clip length counts frames: 4 values in 2 channels make 2
// frames. The number of values should be a multiple of the channels, since the division drops a
// remainder.
std::shared_ptr<platform::AudioClip> Clip(const std::vector<float>& samples, int channels = 1,
                                          int frequency = 16000) {
  auto clip = platform::AudioClip::Create(
      "RecordedVoice", static_cast<int>(samples.size()) / channels, channels, frequency);
  clip->SetData(samples, 0);
  return clip;
}

TEST(AudioConvertTest, SamplesBecomeTruncatedSixteenBitValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float sample;
    std::int16_t pcm;
  };
  // The scale is 32767 and fractions are cut towards zero: 0.5 gives 16383.5 and so 16383, -0.5
  // gives -16383, and 0.0001 gives 3.27 and so 3. NaN needs its own rule because it passes
  // comparisons with both limits, and converting it to an integer is undefined.
  for (const Case& c :
       {Case{0.0f, 0}, Case{1.0f, 32767}, Case{-1.0f, -32767}, Case{0.5f, 16383},
        Case{-0.5f, -16383}, Case{0.0001f, 3},
        // Beyond full scale the value saturates rather than wrapping around.
        Case{1.5f, 32767}, Case{-3.0f, -32767}, Case{inf, 32767}, Case{-inf, -32767}, Case{nan, 0}})
    EXPECT_EQ(AudioConvert::ToPcm16(c.sample), c.pcm) << c.sample;
}

TEST(AudioConvertTest, WavImageHasTheFixedHeaderThenLittleEndianSamples) {
  const std::vector<std::uint8_t> wav = AudioConvert::ToWav(*Clip({0.5f, -0.5f, 1.0f}));
  // Low bytes come first, so -16383, which is 0xC001, appears as 0x01, 0xC0.
  const std::vector<std::uint8_t> expected = {
      'R',  'I',  'F',  'F',  42,   0,    0, 0, 'W', 'A', 'V', 'E',  // size - 8 = 50 - 8
      'f',  'm',  't',  ' ',  16,   0,    0, 0, 1,   0,   1,   0,    // PCM, one channel
      0x80, 0x3E, 0,    0,    0x00, 0x7D, 0, 0, 2,   0,   16,  0,    // 16000 Hz, 32000 B/s
      'd',  'a',  't',  'a',  6,    0,    0, 0,                      // 3 samples x 2
      0xFF, 0x3F, 0x01, 0xC0, 0xFF, 0x7F};                           // 16383, -16383, 32767
  EXPECT_EQ(wav, expected);
}

TEST(AudioConvertTest, StereoHeaderKeepsOneChannelRates) {
  const std::vector<std::uint8_t> wav = AudioConvert::ToWav(*Clip({0, 0, 0, 0}, 2, 8000));
  ASSERT_EQ(wav.size(), 44u + 8u);
  EXPECT_EQ(wav[22], 2);                     // channel count
  // Two of the four bytes are enough, as 16000 is 0x3E80.
  EXPECT_EQ(wav[28] | wav[29] << 8, 16000);  // byte rate of one channel
  EXPECT_EQ(wav[32], 2);                     // block align of one channel
  EXPECT_EQ(wav[40], 8);                     // data bytes: 4 values x 2
}

TEST(AudioConvertTest, Base64MatchesTheStandardVectors) {
  // Lengths from 0 to 6 go through each padding form twice or more. The last entry has bytes above
  // 0x7F, which must not be taken as negative, and reaches "/" at the end of the alphabet.
  const std::vector<std::pair<std::string, std::string>> cases = {{"", ""},
                                                                  {"f", "Zg=="},
                                                                  {"fo", "Zm8="},
                                                                  {"foo", "Zm9v"},
                                                                  {"foob", "Zm9vYg=="},
                                                                  {"fooba", "Zm9vYmE="},
                                                                  {"foobar", "Zm9vYmFy"},
                                                                  {"\xFF\xFE\xFD", "//79"}};
  for (const auto& [in, out] : cases)
    EXPECT_EQ(AudioConvert::ToBase64(std::vector<std::uint8_t>(in.begin(), in.end())), out) << out;
}

TEST(AudioConvertTest, ContentDecodesToHeaderAndTwoBytesPerSample) {
  // The images are 44, 46, 48 and 50 bytes for the first four counts, so the remainder by 3 is 2,
  // 1, 0 and 2 and each padding form occurs.
  for (int samples : {0, 1, 2, 3, 16000}) {
    auto clip = Clip(std::vector<float>(static_cast<size_t>(samples), 0.25f));
    const std::string content = AudioConvert::ToContent(*clip, Config{});
    EXPECT_EQ(testing_support::DecodeBase64(content).size(),
              44u + 2u * static_cast<size_t>(samples))
        << samples;
  }
}

TEST(AudioConvertTest, OnlyLinear16Converts) {
  auto clip = Clip({0.0f});
  for (AudioEncoding e : {AudioEncoding::ENCODING_UNSPECIFIED, AudioEncoding::FLAC,
                          AudioEncoding::MULAW, AudioEncoding::AMR, AudioEncoding::AMR_WB,
                          AudioEncoding::OGG_OPUS, AudioEncoding::SPEEX_WITH_HEADER_BYTE}) {
    Config config;
    config.audioEncoding = e;
    try {
      AudioConvert::ToContent(*clip, config);
      // Runs only if the encoding was accepted; the loop then goes on to the next one.
      ADD_FAILURE() << ToString(e) << " converted";
    } catch (const std::exception& error) {
      EXPECT_EQ(error.what(), std::string(ToString(e)) + " doesn't supported for converting!");
    }
  }
}

TEST(AudioConvertTest, VolumeMultiplierAmplifiesWhatIsSentThroughSixteenBitsNotTheClip) {
  auto clip = Clip({0.1f, -0.2f, 0.6f});
  Config config;
  config.useVolumeMultiplier = true;
  config.audioVolumeMultiplier = 2.0f;
  const auto wav = testing_support::DecodeBase64(AudioConvert::ToContent(*clip, config));
  // 0.2 and -0.4 as 16-bit values, 1.2 saturated; the clip keeps what the microphone heard.
  EXPECT_EQ(clip->data(), (std::vector<float>{0.1f, -0.2f, 0.6f}));
  ASSERT_EQ(wav.size(), 50u);
  // 0.1 x 2 x 32767 = 6553.4, cut to 6553, and -0.2 x 2 x 32767 = -13106.8, cut to -13106.
  EXPECT_EQ(static_cast<std::int16_t>(wav[44] | wav[45] << 8), 6553);
  EXPECT_EQ(static_cast<std::int16_t>(wav[46] | wav[47] << 8), -13106);
  EXPECT_EQ(static_cast<std::int16_t>(wav[48] | wav[49] << 8), 32767);
}

// A recorded take holds 16-bit samples: they are sent as they are, and the Base64 made in
// blocks equals that of the whole image, whatever the block boundaries fall on.
TEST(AudioConvertTest, SixteenBitClipIsSentAsItIsInBlocks) {
  // 6122 samples make an image of 44 + 12244 = 12288 bytes, which divides by 3 and needs no
  // padding; 6123 make 12290, which does. Zero leaves the header alone.
  for (size_t count : {0u, 1u, 6122u, 6123u, 20000u}) {
    std::vector<std::int16_t> pcm(count);
    // Spreads the samples over the whole 16-bit range, negative ones included: i = 5 gives 39595,
    // which the cast turns into -25941.
    for (size_t i = 0; i < count; ++i) pcm[i] = static_cast<std::int16_t>(i * 7919 % 65536);
    auto clip = platform::AudioClip::CreatePcm16("RecordedVoice", pcm, 1, 16000);
    const std::vector<std::uint8_t> wav = AudioConvert::ToWav(*clip);
    ASSERT_EQ(wav.size(), 44 + 2 * count) << count;
    for (size_t i = 0; i < count; ++i)
      ASSERT_EQ(static_cast<std::int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8), pcm[i]) << i;
    const std::string content = AudioConvert::ToContent(*clip, Config{});
    EXPECT_EQ(content, AudioConvert::ToBase64(wav)) << count;
    // ContentSize must be exact, not just an upper bound.
    EXPECT_EQ(content.size(), AudioConvert::ContentSize(*clip)) << count;
  }
}

// Float samples converted a block at a time give the bytes of the sample-by-sample image, the
// values that saturate or are not numbers included, appended after what the body already holds.
TEST(AudioConvertTest, FloatClipContentIsTheBase64OfItsWavImage) {
  const float edges[] = {0.0f,
                         -0.0f,
                         1.0f,
                         -1.0f,
                         1.5f,
                         -7.0f,
                         0.99999f,
                         -0.99999f,
                         3e-5f,
                         -3e-5f,
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  for (size_t count : {1u, 6122u, 6123u, 20001u}) {
    std::vector<float> samples(count);
    // Each third sample is an edge value, taken in turn, so i = 39 starts again at edges[0]. The
    // others follow a sine of height 1.2, so some of them pass full scale and must saturate
    // between ordinary ones.
    for (size_t i = 0; i < count; ++i)
      samples[i] =
          i % 3 == 0 ? edges[i / 3 % std::size(edges)] : std::sin(static_cast<float>(i)) * 1.2f;
    auto clip = Clip(samples);
    // The text already in the body must survive in front of the content.
    std::string body = "{\"head\":\"";
    AudioConvert::AppendContent(*clip, Config{}, body);
    EXPECT_EQ(body, "{\"head\":\"" + AudioConvert::ToBase64(AudioConvert::ToWav(*clip))) << count;
  }
}

TEST(AudioToolsTest, IncreaseVolumeScalesInPlaceWithoutClipping) {
  std::vector<float> samples = {0.5f, -0.75f, 0.0f};
  const std::span<float> out = AudioTools::IncreaseVolume(samples, 3.0f);
  // The returned span has to view the caller's own samples, not a copy.
  EXPECT_EQ(out.data(), samples.data());
  // Values beyond full scale stay as they are, since saturation belongs to the 16-bit conversion.
  // These numbers are exact in binary, so comparing with == is sound.
  EXPECT_EQ(samples, (std::vector<float>{1.5f, -2.25f, 0.0f}));
}

}  // namespace
}  // namespace vn
