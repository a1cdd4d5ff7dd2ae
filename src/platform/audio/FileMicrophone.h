#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioResample.h"
#include "platform/audio/Microphone.h"

namespace vn::platform {

// A microphone fed from a recording: it lists one device, "file:<name>", and once started it
// writes the recording (resampled to the clip's rate) into the clip as engine time passes,
// frame by frame, then silence after the recording's end. Every Start plays the recording from
// its beginning. It is resampled as the samples are delivered, so the recording is held once.
class FileMicrophone : public Microphone {
 public:
  // `mono` holds the recording's samples at `sampleRate` Hz.
  FileMicrophone(std::string name, std::vector<float> mono, int sampleRate);

  std::vector<std::string> devices() const override { return {device_}; }
  std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec,
                                   int frequency) override;
  int GetPosition(const std::string& device) const override;
  bool IsRecording(const std::string& device) const override;
  void End(const std::string& device) override;
  bool HasUserAuthorizedPermission() const override { return authorized_; }
  void RequestUserPermission() override { authorized_ = true; }
  void Poll(float engineTime) override;

  void SetAuthorized(bool authorized) { authorized_ = authorized; }
  const std::string& device() const { return device_; }

 private:
  bool Mine(const std::string& device) const { return device.empty() || device == device_; }

  std::string device_;
  std::vector<float> source_;
  int sourceRate_;
  std::unique_ptr<ResampleStream> stream_;  // the recording at the clip's rate, from Start on
  std::vector<float> block_;                // the samples of one Poll
  bool authorized_ = true;

  std::shared_ptr<AudioClip> clip_;
  bool recording_ = false;
  bool loop_ = true;
  bool started_ = false;  // the first Poll after Start fixes the start time
  double startTime_ = 0.0;
  long long delivered_ = 0;
  int position_ = 0;
};

// A file microphone playing any audio file ReadWavMono reads (its channels mixed down to mono);
// throws WavError when the file cannot be read.
std::shared_ptr<FileMicrophone> MakeFileMicrophone(const std::filesystem::path& wav);

}  // namespace vn::platform
