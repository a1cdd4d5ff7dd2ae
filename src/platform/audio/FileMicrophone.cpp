/*
 * Plays a recording into a clip as if it were being captured live. Start makes a fresh clip and
 * resampling stream, and each Poll works out how many samples should exist by now and writes the
 * missing ones at position_. GetPosition and IsRecording report that progress to whoever reads the
 * clip.
 */
#include "platform/audio/FileMicrophone.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/WavFile.h"

namespace vn::platform {

namespace {
constexpr long long kBlock = 4096;
}

FileMicrophone::FileMicrophone(std::string name, std::vector<float> mono, int sampleRate)
    : device_("file:" + std::move(name)), source_(std::move(mono)), sourceRate_(sampleRate) {}

std::shared_ptr<AudioClip> FileMicrophone::Start(const std::string& device, bool loop,
                                                 int lengthSec, int frequency) {
  if (!Mine(device) || !authorized_ || lengthSec < 1 || frequency < 1) return nullptr;
  clip_ = AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
  // The stream only views source_, which therefore must not change while the stream is in use.
  stream_ = std::make_unique<ResampleStream>(source_, sourceRate_, frequency);
  recording_ = true;
  loop_ = loop;
  started_ = false;
  delivered_ = 0;
  position_ = 0;
  return clip_;
}

int FileMicrophone::GetPosition(const std::string& device) const {
  return Mine(device) && clip_ ? position_ : 0;
}

bool FileMicrophone::IsRecording(const std::string& device) const {
  return Mine(device) && recording_;
}

void FileMicrophone::End(const std::string& device) {
  // The clip and position stay, so GetPosition still tells where the capture stopped.
  if (Mine(device)) recording_ = false;
}

void FileMicrophone::Poll(float engineTime) {
  if (!recording_ || !clip_) return;
  if (!started_) {
    started_ = true;
    startTime_ = engineTime;
    return;
  }
  // Counting from the start time, not adding up frame lengths, keeps rounding from drifting.
  const long long due =
      std::llround((static_cast<double>(engineTime) - startTime_) * clip_->frequency());
  const int length = clip_->samples();
  // At 16000 Hz, a Poll half a second after the start finds 8000 due and delivers blocks of 4096
  // and 3904.
  while (delivered_ < due) {
    // A block at a time, so a long pause between frames asks for no more memory.
    block_.resize(static_cast<size_t>(std::min<long long>(due - delivered_, kBlock)));
    stream_->Read(block_);
    for (const float value : block_) {
      clip_->SetData(std::span<const float>(&value, 1), position_);
      ++delivered_;
      if (++position_ == length) {
        position_ = 0;
        if (!loop_) {
          recording_ = false;
          // The rest of the block is dropped, which does no harm since the next Start makes a new
          // stream.
          return;
        }
      }
    }
  }
}

std::shared_ptr<FileMicrophone> MakeFileMicrophone(const std::filesystem::path& wav) {
  WavAudio audio = ReadWavMono(wav);
  return std::make_shared<FileMicrophone>(wav.filename().string(), std::move(audio.samples),
                                          audio.sampleRate);
}

}  // namespace vn::platform
