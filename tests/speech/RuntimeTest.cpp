#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "net/LoopbackPeer.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/NoMicrophone.h"
#include "platform/audio/WavFile.h"
#include "speech/SpeechTestSupport.h"
#include "speech/runtime.h"
#include "speechd/SpeechClips.h"

namespace vn::testing_support {
namespace {

constexpr float kFrame = 0.02f;  // 320 samples a frame at 16 kHz
constexpr int kPerFrame = 320;

// A microphone whose samples the test writes, as a device would between two frames.
class FedMicrophone : public platform::Microphone {
 public:
  std::vector<std::string> devices() const override { return {"fed"}; }
  std::shared_ptr<platform::AudioClip> Start(const std::string&, bool, int lengthSec,
                                             int frequency) override {
    clip_ = platform::AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
    position_ = 0;
    ++starts;
    return clip_;
  }
  int GetPosition(const std::string&) const override { return position_; }
  bool IsRecording(const std::string&) const override { return clip_ != nullptr; }
  void End(const std::string&) override {
    clip_.reset();
    ++ends;
  }
  bool HasUserAuthorizedPermission() const override { return true; }
  void RequestUserPermission() override {}
  void Poll(float) override {}

  void Feed(const std::vector<float>& samples) {
    for (float v : samples) {
      clip_->SetData(std::span<const float>(&v, 1), position_);
      position_ = (position_ + 1) % clip_->samples();
    }
  }
  int position() const { return position_; }

  int starts = 0, ends = 0;

 private:
  std::shared_ptr<platform::AudioClip> clip_;
  int position_ = 0;
};

// Every fed sample has its own value, so a clip can be compared with what was fed: loud ones
// well above the noise level, quiet ones below it.
float Loud(size_t index) {
  return 0.01f + static_cast<float>(index % 100000) * 1e-7f;
}
float Quiet(size_t index) {
  return 0.001f + static_cast<float>(index % 100000) * 1e-8f;
}

class Detector {
 public:
  explicit Detector(VoiceDetector kind = VoiceDetector::Threshold)
      : speech_(WithDetector(TestSettings(RefusedBase()), kind), false),
        client(speech_.CreateClient()),
        outcomes(client) {
    platform::InstallMicrophone(speech_.engine, mic);
    auto* object = speech_.engine.CreateRoot("Runtime");
    vad = &speech_.engine.AddBehaviour<runtime>(*object, "runtime");
    Frame({});  // start-up: the detector finds the client
  }

  void Start() {
    vad->StartRuntimeDetection();
    fed.clear();
  }
  // One frame in which the device delivered `samples`.
  void Frame(const std::vector<float>& samples) {
    if (mic->IsRecording("")) {
      mic->Feed(samples);
      fed.insert(fed.end(), samples.begin(), samples.end());
    }
    speech_.engine.RunFrame(kFrame);
  }
  // Frames of `count` samples each made by `make` from the running sample index.
  void Frames(int count, const std::function<float(size_t)>& make) {
    for (int f = 0; f < count; ++f) {
      std::vector<float> s(kPerFrame);
      for (size_t i = 0; i < s.size(); ++i) s[i] = make(fed.size() + i);
      Frame(s);
    }
  }
  // Loud frames until a clip comes, at most `limit` frames; the feed size before that frame.
  size_t LoudUntilClip(int limit = 400) {
    const size_t clips = outcomes.clips.size();
    for (int f = 0; f < limit && outcomes.clips.size() == clips; ++f) {
      before = fed.size();
      Frames(1, Loud);
    }
    return before;
  }
  std::vector<float> Fed(size_t from, size_t to) const {
    return {fed.begin() + static_cast<long>(from), fed.begin() + static_cast<long>(to)};
  }
  float now() { return speech_.engine.time().time; }

 private:
  static SpeechSettings WithDetector(SpeechSettings s, VoiceDetector kind) {
    s.detector = kind;
    return s;
  }
  SpeechEngine speech_;

 public:
  std::shared_ptr<FedMicrophone> mic = std::make_shared<FedMicrophone>();
  VoxClient& client;
  Outcomes outcomes;
  runtime* vad = nullptr;
  std::vector<float> fed;
  size_t before = 0;
};

std::vector<float> Join(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// In steady noise, where the threshold hears speech all the time, the WebRTC detector hears
// none; speech in that noise is one phrase from just before its start to just after its end.
TEST(Runtime, TheVoiceDetectorFindsSpeechInNoiseAndEndsThePhraseWithIt) {
  SpeechClips clips;
  const platform::WavAudio words = platform::ReadWav(clips.Flite("please call the dentist"));
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 0.0316f);  // -30 dB under full scale
  auto noisy = [&](size_t) { return noise(random); };

  Detector d(VoiceDetector::WebRtc);
  d.Start();
  EXPECT_TRUE(d.vad->UsesVoiceDetector());
  d.Frames(150, noisy);  // 3 s
  EXPECT_FALSE(d.vad->IsRecordingPhrase());
  EXPECT_TRUE(d.outcomes.clips.empty());

  const size_t speechStart = d.fed.size();
  const size_t speechFrames = words.samples.size() / kPerFrame;
  d.Frames(static_cast<int>(speechFrames),
           [&](size_t i) { return words.samples[i - speechStart] * 0.5f + noise(random); });
  d.Frames(100, noisy);  // 2 s
  ASSERT_EQ(d.outcomes.clips.size(), 1u);
  const double seconds = static_cast<double>(d.outcomes.clips[0]->samples()) / 16000.0;
  const double spoken = static_cast<double>(speechFrames * kPerFrame) / 16000.0;
  EXPECT_GT(seconds, spoken - 0.3);
  EXPECT_LT(seconds, spoken + 1.0) << "ended by the speech, not at a limit";
  EXPECT_FALSE(d.vad->IsRecordingPhrase());
}

TEST(Runtime, SixSamplesInARowAtTheNoiseLevelStartAPhraseAtTheSixth) {
  struct Case {
    const char* name;
    std::vector<float> burst;
    bool starts;
  } cases[] = {
      {"five loud, then quiet", std::vector<float>(5, 0.2f), false},
      {"six loud", {0.2f, -0.2f, 0.3f, -0.01f, 0.5f, 0.04f}, true},
      {"six at exactly -0.005", std::vector<float>(6, -0.005f), true},
      {"six at exactly 0.005", std::vector<float>(6, 0.005f), true},
      {"six just below", std::vector<float>(6, 0.00499f), false},
      {"five, a quiet one, five",
       {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.0f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f},
       false},
  };
  for (const Case& c : cases) {
    Detector d;
    d.Start();
    d.Frames(40, [](size_t) { return 0.0f; });  // past the arming time
    std::vector<float> frame(kPerFrame, 0.0f);
    std::copy(c.burst.begin(), c.burst.end(), frame.begin() + 100);
    d.Frame(frame);
    d.Frames(2, [](size_t) { return 0.0f; });
    EXPECT_EQ(d.outcomes.started, c.starts ? 1 : 0) << c.name;
    if (!c.starts) continue;
    d.Frames(260, [](size_t) { return 0.0f; });
    ASSERT_EQ(d.outcomes.clips.size(), 1u) << c.name;
    // The clip begins with the sixth sample; the five before it are not part of the phrase.
    EXPECT_EQ(d.outcomes.clips[0]->data()[0], c.burst[5]) << c.name;
    EXPECT_EQ(d.outcomes.clips[0]->data()[1], 0.0f) << c.name;
  }
}

// Loud from the phrase's start on, but for a quiet run of `pause` samples 70000 samples in,
// within the last 20000 of the 5 s phrase.
TEST(Runtime, APhraseIsCutOneSampleBeforeAPauseOfMoreThan500QuietSamples) {
  for (int pause : {501, 500}) {
    Detector d;
    d.Start();
    d.Frames(30, [](size_t) { return 0.0f; });
    const size_t a = d.fed.size() + 5;  // the sixth loud sample
    const size_t quietFrom = a + 70000, quietTo = quietFrom + static_cast<size_t>(pause);
    auto make = [&](size_t i) { return i >= quietFrom && i < quietTo ? Quiet(i) : Loud(i); };
    d.Frames(1, make);
    const float startedAt = d.now();
    size_t before = 0;
    while (d.outcomes.clips.empty() && d.now() < startedAt + 6) {
      before = d.fed.size();
      d.Frames(1, make);
    }
    ASSERT_EQ(d.outcomes.clips.size(), 1u) << pause;
    // The phrase ends in the first frame at or after 5 s from its start.
    EXPECT_GE(d.now(), startedAt + 5.0f - 1e-4f);
    EXPECT_LT(d.now(), startedAt + 5.0f + kFrame);
    const size_t after = d.fed.size();
    const auto& clip = *d.outcomes.clips[0];
    EXPECT_EQ(clip.name(), "Speech");
    EXPECT_EQ(clip.channels(), 1);
    EXPECT_EQ(clip.frequency(), 16000);

    // 501: the loud sample before the pause is s = quietFrom - 1, the cut falls at s - 1.
    // 500: no pause; the last 20000 samples but the final one are dropped.
    const size_t keptTo = pause == 501 ? quietFrom - 2 : before - 20000;
    EXPECT_EQ(clip.data(), Join({d.Fed(a, keptTo), {d.fed[before - 1]}, d.Fed(before, after)}))
        << pause;

    // Still loud: the next phrase starts two frames later, at the sixth sample after the end.
    while (d.outcomes.clips.size() < 2 && d.now() < startedAt + 12) d.Frames(1, Loud);
    ASSERT_EQ(d.outcomes.clips.size(), 2u);
    const std::vector<float> tail = pause == 501 ? d.Fed(keptTo, before - 1) : std::vector<float>{};
    const auto& next = d.outcomes.clips[1]->data();
    ASSERT_GT(next.size(), tail.size());
    EXPECT_EQ(std::vector<float>(next.begin(), next.begin() + static_cast<long>(tail.size())), tail)
        << pause;
    EXPECT_EQ(next[tail.size()], d.fed[after + 5]) << pause;
  }
}

TEST(Runtime, TrailingSilenceIsCarriedIntoTheNextPhraseEvenAcrossAStop) {
  Detector d;
  d.Start();
  d.Frames(30, [](size_t) { return 0.0f; });
  const size_t a = d.fed.size() + 5;
  const size_t lastLoud = a + 78999;
  auto make = [&](size_t i) { return i <= lastLoud ? Loud(i) : Quiet(i); };
  size_t before = 0;
  for (int f = 0; f < 300 && d.outcomes.clips.empty(); ++f) {
    before = d.fed.size();
    d.Frames(1, make);
  }
  ASSERT_EQ(d.outcomes.clips.size(), 1u);
  const size_t after = d.fed.size();
  EXPECT_EQ(d.outcomes.clips[0]->data(),
            Join({d.Fed(a, lastLoud - 1), {d.fed[before - 1]}, d.Fed(before, after)}));
  const std::vector<float> tail = d.Fed(lastLoud - 1, before - 1);

  d.Frames(10, Quiet);
  d.vad->StopRuntimeDetection();
  EXPECT_EQ(d.mic->ends, 1);
  d.Start();
  d.Frames(300, Loud);
  ASSERT_EQ(d.outcomes.clips.size(), 2u);
  const auto& next = d.outcomes.clips[1]->data();
  ASSERT_GT(next.size(), tail.size());
  EXPECT_EQ(std::vector<float>(next.begin(), next.begin() + static_cast<long>(tail.size())), tail);
  EXPECT_EQ(next[tail.size()], d.fed[5]);
}

TEST(Runtime, StoppingDuringAPhraseDiscardsIt) {
  Detector d;
  d.Start();
  d.Frames(30, [](size_t) { return 0.0f; });
  d.Frames(100, Loud);
  EXPECT_EQ(d.outcomes.started, 1);
  d.vad->StopRuntimeDetection();
  d.Frames(400, Loud);  // the microphone has stopped: nothing is fed
  EXPECT_TRUE(d.outcomes.clips.empty());
  EXPECT_EQ(d.vad->GetRecordedAudio(), nullptr);
  EXPECT_FALSE(d.mic->IsRecording(""));
}

TEST(Runtime, SpeechJustAfterTheCaptureWrapsIsFoundInTheSameFrame) {
  Detector d;
  d.Start();
  d.Frames(30, [](size_t) { return 0.0f; });
  d.LoudUntilClip();  // one phrase, ended; its end is where the search starts
  ASSERT_EQ(d.outcomes.clips.size(), 1u);
  d.Frames(3, [](size_t) { return 0.0f; });
  while (d.mic->position() < 16000 - kPerFrame) d.Frames(1, [](size_t) { return 0.0f; });
  // Quiet to the buffer's end, then ten loud samples at its start: the capture position is now
  // before the search's start.
  std::vector<float> frame(static_cast<size_t>(16000 - d.mic->position()), 0.0f);
  frame.insert(frame.end(), 10, 0.3f);
  const int started = d.outcomes.started;
  d.Frame(frame);
  EXPECT_EQ(d.outcomes.started, started + 1);
}

TEST(Runtime, NoPhraseStartsBeforeTheArmingTimeButEarlySpeechIsStillFound) {
  Detector d;
  d.Start();
  const float start = d.now();
  while (d.now() < start + 0.5f) d.Frames(1, Loud);
  EXPECT_EQ(d.outcomes.started, 0);
  d.Frames(3, Loud);
  EXPECT_EQ(d.outcomes.started, 1);
  d.Frames(300, Loud);
  ASSERT_FALSE(d.outcomes.clips.empty());
  EXPECT_EQ(d.outcomes.clips[0]->data()[0], d.fed[5]);  // from the capture's start
}

// The client's recorder started and stopped during a phrase: both read the one capture, and the
// device closes only when the last of them is done with it.
TEST(Runtime, SharesTheOneCaptureWithTheRecorder) {
  Detector d;
  d.Start();
  d.Frames(30, [](size_t) { return 0.0f; });
  const size_t a = d.fed.size() + 5;
  d.Frames(10, Loud);
  ASSERT_EQ(d.outcomes.started, 1);
  d.client.StartRecord(false);
  const size_t recordFrom = d.fed.size();
  d.Frames(50, Loud);
  d.client.StopRecord();
  EXPECT_EQ(d.mic->starts, 1);
  EXPECT_EQ(d.mic->ends, 0);
  ASSERT_EQ(d.outcomes.clips.size(), 1u);
  EXPECT_EQ(d.outcomes.clips[0]->name(), "RecordedVoice");
  std::vector<std::int16_t> recorded;  // the recorder holds a take as 16-bit values
  for (float v : d.Fed(recordFrom, d.fed.size())) recorded.push_back(platform::Pcm16FromFloat(v));
  EXPECT_EQ(d.outcomes.clips[0]->pcm16(), recorded);

  const size_t before = d.LoudUntilClip();
  ASSERT_EQ(d.outcomes.clips.size(), 2u);
  const auto& phrase = *d.outcomes.clips[1];
  EXPECT_EQ(phrase.name(), "Speech");
  // Loud throughout, so no pause: the phrase without its last 20000 samples, as if alone.
  EXPECT_EQ(phrase.data(),
            Join({d.Fed(a, before - 20000), {d.fed[before - 1]}, d.Fed(before, d.fed.size())}));
  d.vad->StopRuntimeDetection();
  EXPECT_EQ(d.mic->ends, 1);
}

// White noise for 30 s at a level (RMS, dB of full scale). The rule has no noise floor: from
// about -50 dB on it takes noise for speech (measured over 60 s: -55 dB no phrase, -50 dB one,
// -45 dB to -30 dB eleven, in "speech" 98% of the time), and a phrase of noise holds no run of
// 501 samples below the level, so every one is cut blind: its last 1.25 s are dropped.
TEST(Runtime, WhiteNoiseAtMinus30dBKeepsTheDetectorInSpeech) {
  struct Case {
    double db;
    size_t phrases;
  } cases[] = {{-55.0, 0}, {-45.0, 5}, {-30.0, 5}};
  for (const auto& c : cases) {
    Detector d;
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, static_cast<float>(std::pow(10.0, c.db / 20.0)));
    d.Start();
    int recording = 0;
    const int frames = 30 * 50;
    for (int f = 0; f < frames; ++f) {
      d.Frames(1, [&](size_t) { return noise(random); });
      recording += d.vad->IsRecordingPhrase() ? 1 : 0;
    }
    EXPECT_EQ(d.outcomes.clips.size(), c.phrases) << c.db;
    if (c.phrases == 0) {
      EXPECT_EQ(recording, 0) << c.db;
      continue;
    }
    // Listening only for the half second of arming and two frames between phrases.
    EXPECT_GT(recording, frames * 95 / 100) << c.db;
    // After the first (which holds the arming half second too): 80000 samples, less the
    // 19999 before the final one, plus the ending frame's.
    for (size_t k = 1; k < d.outcomes.clips.size(); ++k)
      EXPECT_NEAR(d.outcomes.clips[k]->samples(), 80000 - 19999 + kPerFrame, kPerFrame) << k;
  }
}

TEST(Runtime, WithoutAMicrophoneDetectionStaysOff) {
  SpeechEngine speech(TestSettings(RefusedBase()), false);
  speech.CreateClient();
  platform::InstallMicrophone(speech.engine, std::make_shared<platform::NoMicrophone>());
  auto& vad = speech.engine.AddBehaviour<runtime>(*speech.engine.CreateRoot("Runtime"), "runtime");
  speech.Frames(1);
  vad.StartRuntimeDetection();
  speech.Frames(10);
  EXPECT_FALSE(vad.IsStarted());
}

}  // namespace
}  // namespace vn::testing_support
