#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "SoundServer.h"
#include "player/QtMicrophone.h"

namespace vn::test {
namespace {

// Started with the test program when a test that needs it is to run (see SoundServer).
const auto* const kServer = ::testing::AddGlobalTestEnvironment(new SoundServer);

constexpr int kRate = 16000;

// A rising and falling ramp that no two nearby samples share, as 16-bit samples.
std::vector<qint16> Ramp(int count) {
  std::vector<qint16> samples(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    samples[static_cast<size_t>(i)] = static_cast<qint16>((i % 2000 - 1000) * 20);
  return samples;
}

class QtMicrophone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SoundServer::instance || !SoundServer::instance->running())
      GTEST_SKIP() << "needs the pulseaudio sound server";
    device = FifoDevice(mic);
    ASSERT_FALSE(device.empty()) << "the FIFO source is not listed";
  }

  // Polls as the engine would once a frame until `until` holds or two seconds pass.
  template <class Until>
  void PollUntil(Until until) {
    QElapsedTimer clock;
    clock.start();
    while (!until() && clock.elapsed() < 2000) {
      QCoreApplication::processEvents();
      mic.Poll(0.0f);
      QThread::msleep(5);
    }
    // What is still on its way arrives within a few more frames.
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::processEvents();
      mic.Poll(0.0f);
      QThread::msleep(5);
    }
  }

  player::QtMicrophone mic;
  std::string device;
};

TEST_F(QtMicrophone, RecordsWhatTheDeviceHearsIntoTheClip) {
  struct Case {
    const char* what;
    bool loop;
    int fedSamples;
    bool recordingAfter;
    int position;
    int firstFed;  // index of the fed sample the clip's first sample holds
  } cases[] = {
      {"part of a clip", true, kRate / 2, true, kRate / 2, 0},
      {"a looping clip wraps around", true, kRate * 3 / 2, true, kRate / 2, kRate},
      {"a clip that does not loop ends when full", false, kRate * 3 / 2, false, 0, 0},
  };
  for (const auto& c : cases) {
    auto clip = mic.Start(device, c.loop, 1, kRate);
    ASSERT_NE(clip, nullptr) << c.what;
    EXPECT_TRUE(mic.IsRecording(device));
    const auto fed = Ramp(c.fedSamples);
    ASSERT_TRUE(Feed(SoundServer::instance->fifo(), fed)) << c.what;
    long long expectedEnd = c.fedSamples;
    PollUntil(
        [&] { return !mic.IsRecording(device) || mic.GetPosition(device) == expectedEnd % kRate; });
    EXPECT_EQ(mic.IsRecording(device), c.recordingAfter) << c.what;
    EXPECT_EQ(mic.GetPosition(device), c.position) << c.what;
    std::vector<float> head(100);
    ASSERT_TRUE(clip->GetData(head, 0));
    for (size_t i = 0; i < head.size(); ++i)
      ASSERT_NEAR(head[i], fed[static_cast<size_t>(c.firstFed) + i] / 32768.0f, 1e-3)
          << c.what << " sample " << i;
    mic.End(device);
    EXPECT_FALSE(mic.IsRecording(device));
  }
}

TEST_F(QtMicrophone, StartsOnlyOnAKnownDeviceWithASensibleClip) {
  EXPECT_EQ(mic.Start("no such microphone", true, 1, kRate), nullptr);
  EXPECT_EQ(mic.Start(device, true, 0, kRate), nullptr);
  EXPECT_EQ(mic.Start(device, true, 1, 0), nullptr);
  EXPECT_FALSE(mic.IsRecording(device));
  auto clip = mic.Start("", true, 2, kRate);  // the default device
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->samples(), 2 * kRate);
  EXPECT_EQ(clip->frequency(), kRate);
  EXPECT_TRUE(mic.HasUserAuthorizedPermission());
}

}  // namespace
}  // namespace vn::test
