#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QAudioFormat>
#include <QByteArray>

#include "platform/audio/Microphone.h"

class QAudioSource;
class QIODevice;

namespace vn::player {

// The desktop's microphones through Qt Multimedia. Devices are named by their descriptions.
// One device records at a time; what it captured since the last Poll is written into the clip
// at each Poll (a looping clip wraps around, another one ends the recording when full).
// The desktop asks no permission. Needs a running QCoreApplication while it records: its owner
// closes it before the application goes, and a closed microphone has no devices.
class QtMicrophone : public platform::Microphone {
 public:
  QtMicrophone();
  ~QtMicrophone() override;

  std::vector<std::string> devices() const override;
  std::shared_ptr<platform::AudioClip> Start(const std::string& device, bool loop, int lengthSec,
                                             int frequency) override;
  int GetPosition(const std::string& device) const override;
  bool IsRecording(const std::string& device) const override;
  void End(const std::string& device) override;
  bool HasUserAuthorizedPermission() const override { return true; }
  void RequestUserPermission() override {}
  void Poll(float engineTime) override;
  // Lets go of every Qt Multimedia object for good, whoever still holds the microphone.
  void Close();

 private:
  bool Mine(const std::string& device) const { return device.empty() || device == device_; }
  void Stop();
  void Write(const std::vector<float>& mono);

  std::unique_ptr<QAudioSource> source_;
  QIODevice* io_ = nullptr;
  QAudioFormat format_;
  QByteArray partial_;  // the start of a sample frame that has not fully arrived
  std::string device_;
  std::shared_ptr<platform::AudioClip> clip_;
  bool loop_ = true;
  bool recording_ = false;
  bool closed_ = false;
  int position_ = 0;
};

}  // namespace vn::player
