/*
 * Drives a client's recorder with samples that the tests deliver by hand, then compares the
 * finished clips with the exact values delivered. Each test creates a client, attaches an outcome
 * collector, starts recording, delivers samples, may run frames that let the recorder read them,
 * and stops. Because a sample's value depends on its index, a lost, repeated or reordered sample
 * shows up in the comparison. The remaining tests cover the clip rate and starting with a late,
 * absent or empty microphone service.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioClip.h"
#include "platform/audio/NoMicrophone.h"
#include "speech/MediaManager.h"
#include "speech/SpeechTestSupport.h"

namespace vn {
namespace {

using testing_support::Outcomes;
using testing_support::ScriptedMicrophone;
using testing_support::SpeechEngine;
using testing_support::TestSettings;

// What the recorder holds of the microphone's samples: their 16-bit values.
std::vector<std::int16_t> Sequence(size_t from, size_t to) {
  // The range is half-open, so Sequence(0, 1600) holds 1600 values with indexes 0 to 1599.
  std::vector<std::int16_t> out;
  for (size_t i = from; i < to; ++i)
    out.push_back(platform::Pcm16FromFloat(ScriptedMicrophone::Value(i)));
  return out;
}

// The recorder against a microphone the test feeds between frames; requests go nowhere.
class RecorderTest : public ::testing::Test {
 protected:
  RecorderTest() : speech_(TestSettings("http://127.0.0.1:9"), false) {
    // The microphone is registered before a test body creates its client, so these tests don't
    // rely on the later pick-up at start.
    speech_.engine.services().Set<platform::Microphone>(mic_);
  }

  std::shared_ptr<ScriptedMicrophone> mic_ = std::make_shared<ScriptedMicrophone>();
  SpeechEngine speech_;
};

TEST_F(RecorderTest, KeepsEverySampleAcrossWrapsOfTheOneSecondBuffer) {
  VoxClient& client = speech_.CreateClient();
  Outcomes outcomes(client);
  client.StartRecord(false);
  EXPECT_EQ(outcomes.started, 1);
  // The running totals are 12000, 16000, 25000, 40000 and 43000, so the write position in a
  // 16000-sample buffer goes 12000, 0, 9000, 8000, 11000. Each chunk is smaller than the buffer,
  // so a frame after each one can read it before it is overwritten.
  for (size_t chunk : {12000, 4000, 9000, 15000, 3000}) {  // wraps to exactly 0, then past it
    mic_->Deliver(chunk);
    speech_.Frames(1);
  }
  mic_->Deliver(500);  // after the last frame: still part of the recording
  client.StopRecord();
  ASSERT_EQ(outcomes.clips.size(), 1u);
  const auto& clip = *outcomes.clips[0];
  EXPECT_EQ(clip.name(), "RecordedVoice");
  EXPECT_EQ(clip.channels(), 1);
  EXPECT_EQ(clip.frequency(), 16000);
  EXPECT_EQ(clip.pcm16(), Sequence(0, 43500));
  EXPECT_FALSE(mic_->IsRecording(""));
}

TEST_F(RecorderTest, ASecondRecordingHoldsOnlyItsOwnSamples) {
  VoxClient& client = speech_.CreateClient();
  Outcomes outcomes(client);
  client.StartRecord(false);
  mic_->Deliver(10000);
  speech_.Frames(1);
  client.StopRecord();

  client.StartRecord(false);
  // Jumping to index 100000 gives the second take its own values, so samples left over from the
  // first 10000 would break the comparison below.
  mic_->RestartSequence(100000);
  mic_->Deliver(3000);
  speech_.Frames(1);
  client.StopRecord();
  ASSERT_EQ(outcomes.clips.size(), 2u);
  EXPECT_EQ(outcomes.clips[0]->pcm16(), Sequence(0, 10000));
  EXPECT_EQ(outcomes.clips[1]->pcm16(), Sequence(100000, 103000));
}

TEST_F(RecorderTest, StartWhileRecordingAndStopWithoutStartDoNothing) {
  VoxClient& client = speech_.CreateClient();
  Outcomes outcomes(client);
  client.StopRecord();
  // A few frames give any deferred effect of the stray stop time to appear before the checks.
  speech_.Frames(3);
  EXPECT_TRUE(outcomes.clips.empty());
  EXPECT_EQ(outcomes.count(), 0u);

  client.StartRecord(false);
  mic_->Deliver(800);
  speech_.Frames(1);
  client.StartRecord(false);  // ignored: the capture goes on
  mic_->Deliver(800);
  speech_.Frames(1);
  client.StopRecord();
  // One device start shows that the second call did not reopen the capture, and the 1600 samples
  // below show that it did not drop the first 800 either.
  EXPECT_EQ(mic_->starts(), 1);
  EXPECT_EQ(outcomes.started, 1);
  ASSERT_EQ(outcomes.clips.size(), 1u);
  EXPECT_EQ(outcomes.clips[0]->pcm16(), Sequence(0, 1600));
}

TEST_F(RecorderTest, ClipRateFollowsTheConfiguration) {
  SpeechSettings settings = TestSettings("http://127.0.0.1:9");
  // The rate is changed before the engine is built from these settings, which is why this test
  // can't use the fixture's engine.
  settings.configs[0].sampleRate = 8000;
  SpeechEngine speech(settings, false);
  auto mic = std::make_shared<ScriptedMicrophone>();
  speech.engine.services().Set<platform::Microphone>(mic);
  VoxClient& client = speech.CreateClient();
  Outcomes outcomes(client);
  client.StartRecord(false);
  // The working buffer holds one second, so its length in samples equals the configured rate.
  EXPECT_EQ(client._mediaManager->_microphoneWorkingAudioClip->samples(), 8000);
  // No frame runs between delivery and stop, so StopRecord itself has to collect these 100
  // samples.
  mic->Deliver(100);
  client.StopRecord();
  ASSERT_EQ(outcomes.clips.size(), 1u);
  EXPECT_EQ(outcomes.clips[0]->frequency(), 8000);
  EXPECT_EQ(outcomes.clips[0]->samples(), 100);
}

TEST(RecorderWithoutMicrophoneTest, AMicrophoneInstalledLaterIsUsedFromTheNextStart) {
  SpeechEngine speech(TestSettings("http://127.0.0.1:9"), false);
  VoxClient& client = speech.CreateClient();
  Outcomes outcomes(client);
  // The client was created with no microphone registered, so it begins unable to record;
  // StartRecord must look for a device again rather than rely on this flag.
  EXPECT_FALSE(client._mediaManager->IsCanWork);
  auto mic = std::make_shared<ScriptedMicrophone>();
  speech.engine.services().Set<platform::Microphone>(mic);
  client.StartRecord(false);
  EXPECT_EQ(client._mediaManager->_microphoneDevice, "scripted");
  mic->Deliver(1000);
  client.StopRecord();
  ASSERT_EQ(outcomes.clips.size(), 1u);
  EXPECT_EQ(outcomes.clips[0]->pcm16(), Sequence(0, 1000));
}

TEST(RecorderWithoutMicrophoneTest, NeitherRecordsNorSends) {
  // The first pass registers no microphone service at all, the second registers one that stands
  // for having no device. Both must lead to the same log entry and the same silence.
  for (bool installed : {false, true}) {
    SpeechEngine speech(TestSettings("http://127.0.0.1:9"), false);
    if (installed)
      speech.engine.services().Set<platform::Microphone>(
          std::make_shared<platform::NoMicrophone>());
    VoxClient& client = speech.CreateClient();
    Outcomes outcomes(client);
    EXPECT_FALSE(client._mediaManager->IsCanWork);
    const auto& log = speech.engine.log().all();
    EXPECT_NE(std::find(log.begin(), log.end(), "Microphone devices not found!"), log.end());
    client.StartRecord(false);
    speech.Frames(2);
    client.StopRecord();
    speech.Frames(2);
    EXPECT_EQ(outcomes.started, 0);
    EXPECT_TRUE(outcomes.clips.empty());
    EXPECT_EQ(outcomes.count(), 0u);
  }
}

}  // namespace
}  // namespace vn
