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

#include "player/QtMicrophone.h"

namespace vn::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 16000;

// A private sound server whose one real microphone is a FIFO: what is written into the FIFO is
// what the microphone hears. It has to run before Qt first looks for sound devices, so it starts
// with the test program when a microphone test is to run, and only if the server is installed.
class SoundServer : public ::testing::Environment {
 public:
  static SoundServer* instance;

  void SetUp() override {
    instance = this;
    if (!Wanted() || QStandardPaths::findExecutable("pulseaudio").isEmpty()) return;
    char pattern[] = "/tmp/vn_pulse_XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    fifo_ = dir_ / "mic.fifo";
    const int code = QProcess::execute(
        "pulseaudio",
        {"-D", "-n", "--exit-idle-time=-1", "--load=module-native-protocol-unix",
         "--load=module-null-sink",
         QString::fromStdString("--load=module-pipe-source source_name=testmic file=" +
                                fifo_.string() + " format=s16le rate=16000 channels=1")});
    running_ = code == 0 && fs::exists(fifo_);
  }

  void TearDown() override {
    if (!dir_.empty()) {
      if (running_) QProcess::execute("pulseaudio", {"--kill"});
      // The server may still be removing its own files.
      std::error_code ec;
      for (int i = 0; i < 10 && (fs::remove_all(dir_, ec), ec); ++i) QThread::msleep(50);
    }
  }

  bool running() const { return running_; }
  const fs::path& fifo() const { return fifo_; }

 private:
  static bool Wanted() {
    auto* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
      const auto* suite = unit->GetTestSuite(i);
      if (std::string(suite->name()) == "QtMicrophone" && suite->should_run()) return true;
    }
    return false;
  }

  fs::path dir_, fifo_;
  bool running_ = false;
};

SoundServer* SoundServer::instance = nullptr;
const auto* const kServer = ::testing::AddGlobalTestEnvironment(new SoundServer);

// A rising and falling ramp that no two nearby samples share, as 16-bit samples.
std::vector<qint16> Ramp(int count) {
  std::vector<qint16> samples(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    samples[static_cast<size_t>(i)] = static_cast<qint16>((i % 2000 - 1000) * 20);
  return samples;
}

bool Feed(const fs::path& fifo, const std::vector<qint16>& samples) {
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) return false;
  const char* data = reinterpret_cast<const char*>(samples.data());
  size_t left = samples.size() * sizeof(qint16);
  QElapsedTimer clock;
  clock.start();
  while (left > 0 && clock.elapsed() < 5000) {
    const ssize_t n = ::write(fd, data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<size_t>(n);
    } else {
      QThread::msleep(5);
    }
  }
  ::close(fd);
  return left == 0;
}

std::string FifoDevice(const player::QtMicrophone& mic) {
  for (const auto& name : mic.devices())
    if (name.find("FIFO") != std::string::npos || name.find("fifo") != std::string::npos)
      return name;
  return {};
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
