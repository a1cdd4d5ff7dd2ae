#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "player/QtMicrophone.h"

namespace vn::test {

// A private sound server whose one real microphone is a FIFO: what is written into the FIFO is
// what the microphone hears. It has to run before Qt first looks for sound devices, so it starts
// with the test program when a microphone test is to run, and only if the server is installed.
class SoundServer : public ::testing::Environment {
 public:
  static inline SoundServer* instance = nullptr;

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
    running_ = code == 0 && std::filesystem::exists(fifo_);
  }

  // Qt Multimedia stays connected to the server until the program's very end, so the server
  // is stopped, and its folder removed, once this process is gone, never while it exits.
  void TearDown() override {
    if (dir_.empty()) return;
    const QString stopLater =
        "exec </dev/null >/dev/null 2>&1; while kill -0 \"$1\"; do sleep 0.1; done; "
        "[ \"$3\" = 1 ] && pulseaudio --kill; sleep 0.5; rm -rf \"$2\"";
    QProcess::startDetached("sh", {"-c", stopLater, "sh", QString::number(::getpid()),
                                   QString::fromStdString(dir_.string()), running_ ? "1" : "0"});
  }

  bool running() const { return running_; }
  const std::filesystem::path& fifo() const { return fifo_; }

 private:
  static bool Wanted() {
    auto* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
      const auto* suite = unit->GetTestSuite(i);
      const std::string name = suite->name();
      if ((name == "QtMicrophone" || name == "DictationWindow") && suite->should_run()) return true;
    }
    return false;
  }

  std::filesystem::path dir_, fifo_;
  bool running_ = false;
};

// Writes 16-bit samples into the sound server's FIFO: the microphone hears them.
inline bool Feed(const std::filesystem::path& fifo, const std::vector<qint16>& samples) {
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

// The sound server's FIFO source among a Qt microphone's devices, or the empty text.
inline std::string FifoDevice(const player::QtMicrophone& mic) {
  for (const auto& name : mic.devices())
    if (name.find("FIFO") != std::string::npos || name.find("fifo") != std::string::npos)
      return name;
  return {};
}

}  // namespace vn::test
