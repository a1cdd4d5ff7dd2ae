/*
 * Records from an audio input through Qt Multimedia into a mono float clip. Start picks a device
 * and a format it supports, opens the source and hands the caller the clip, which the object goes
 * on filling. Poll drains the bytes that have arrived, mixes whole frames down to mono and passes
 * them to Write, which advances the write position. A failed start, a device error, a full
 * non-looping clip, End, Close and destruction all go through Stop, which keeps the clip.
 */
#include "player/QtMicrophone.h"

#include <algorithm>
#include <cstring>
#include <span>

#include <spdlog/spdlog.h>
#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

namespace vn::player {

namespace {

// Longer clips would ask for more memory than any recording needs.
constexpr int kMaxLengthSec = 3600;

bool FindDevice(const std::string& name, QAudioDevice& out) {
  const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
  if (inputs.isEmpty()) return false;
  // An empty name means the system default input, or the first listed one when the default is
  // null. With several devices of the same description, the loop below takes the first.
  if (name.empty()) {
    const QAudioDevice preferred = QMediaDevices::defaultAudioInput();
    out = preferred.isNull() ? inputs.front() : preferred;
    return true;
  }
  for (const QAudioDevice& d : inputs) {
    if (d.description().toStdString() == name) {
      out = d;
      return true;
    }
  }
  return false;
}

// Mono float samples are asked for first; devices that cannot give them get their own channel
// count or 16-bit samples, converted here. The rate is always the one asked for.
bool ChooseFormat(const QAudioDevice& device, int frequency, QAudioFormat& out) {
  const int own = std::max(1, device.preferredFormat().channelCount());
  // For a stereo device the order tried is float mono, float stereo, 16-bit mono, 16-bit stereo.
  for (auto sample : {QAudioFormat::Float, QAudioFormat::Int16}) {
    for (int channels : {1, own}) {
      QAudioFormat f;
      f.setSampleRate(frequency);
      f.setChannelCount(channels);
      f.setSampleFormat(sample);
      if (device.isFormatSupported(f)) {
        out = f;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

QtMicrophone::QtMicrophone() = default;

QtMicrophone::~QtMicrophone() {
  Stop();
}

void QtMicrophone::Close() {
  Stop();
  closed_ = true;
}

std::vector<std::string> QtMicrophone::devices() const {
  std::vector<std::string> names;
  if (closed_) return names;
  for (const QAudioDevice& d : QMediaDevices::audioInputs())
    names.push_back(d.description().toStdString());
  return names;
}

std::shared_ptr<platform::AudioClip> QtMicrophone::Start(const std::string& device, bool loop,
                                                         int lengthSec, int frequency) {
  if (closed_ || lengthSec < 1 || lengthSec > kMaxLengthSec || frequency < 1) return nullptr;
  QAudioDevice qdevice;
  if (!FindDevice(device, qdevice)) return nullptr;
  QAudioFormat format;
  if (!ChooseFormat(qdevice, frequency, format)) {
    spdlog::warn("microphone \"{}\" cannot record at {} Hz", qdevice.description().toStdString(),
                 frequency);
    return nullptr;
  }
  // Done only after the device and format checks, so a request refused there leaves a running
  // recording alone.
  Stop();
  source_ = std::make_unique<QAudioSource>(qdevice, format);
  io_ = source_->start();
  if (!io_ || source_->error() != QAudio::NoError) {
    spdlog::warn("microphone \"{}\" did not start", qdevice.description().toStdString());
    Stop();
    return nullptr;
  }
  format_ = format;
  device_ = qdevice.description().toStdString();
  clip_ = platform::AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
  loop_ = loop;
  recording_ = true;
  position_ = 0;
  partial_.clear();
  return clip_;
}

int QtMicrophone::GetPosition(const std::string& device) const {
  // The position outlives End, but goes back to 0 when a clip fills.
  return Mine(device) && clip_ ? position_ : 0;
}

bool QtMicrophone::IsRecording(const std::string& device) const {
  return Mine(device) && recording_;
}

void QtMicrophone::End(const std::string& device) {
  if (Mine(device)) Stop();
}

void QtMicrophone::Stop() {
  recording_ = false;
  // The QIODevice in io_ belongs to the source, so the pointer is cleared with it. Poll relies on
  // this: a non-null io_ implies a live source_.
  if (source_) source_->stop();
  source_.reset();
  io_ = nullptr;
  partial_.clear();
}

void QtMicrophone::Poll(float) {
  if (!recording_ || !io_) return;
  if (source_->error() != QAudio::NoError) {
    spdlog::warn("microphone \"{}\" stopped: device error", device_);
    Stop();
    return;
  }
  // Reads can end mid-frame. With 8-byte stereo float frames, 20 bytes give 2 frames and leave 4
  // for the next Poll.
  partial_ += io_->readAll();
  const int frameBytes = format_.bytesPerFrame();
  const int channels = format_.channelCount();
  // Never 0 here: recording starts only with a float or 16-bit format of one channel or more.
  // NOLINTNEXTLINE(clang-analyzer-core.DivideZero)
  const qsizetype frames = partial_.size() / frameBytes;
  if (frames == 0) return;
  std::vector<float> mono(static_cast<size_t>(frames));
  const char* data = partial_.constData();
  for (qsizetype i = 0; i < frames; ++i) {
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c) {
      const char* at = data + i * frameBytes + qsizetype{c} * format_.bytesPerSample();
      if (format_.sampleFormat() == QAudioFormat::Float) {
        float v;
        std::memcpy(&v, at, sizeof v);
        sum += v;
      } else {
        qint16 v;
        std::memcpy(&v, at, sizeof v);
        // Maps -32768 to -1.0 and 32767 to just under 1.0.
        sum += static_cast<float>(v) / 32768.0f;
      }
    }
    mono[static_cast<size_t>(i)] = sum / static_cast<float>(channels);
  }
  // Must precede Write, which may call Stop and empty partial_; the samples are already copied
  // into mono.
  partial_.remove(0, frames * frameBytes);
  Write(mono);
}

void QtMicrophone::Write(const std::vector<float>& mono) {
  const int length = clip_->samples();
  size_t done = 0;
  while (done < mono.size() && recording_) {
    // At least 1, since position_ wraps on reaching length. With length 48000 and position 47900,
    // 300 samples go in as 100 at the end, then 200 from 0 if looping; otherwise Stop clears
    // recording_ and the rest is dropped.
    const size_t room = static_cast<size_t>(length - position_);
    const size_t n = std::min(room, mono.size() - done);
    clip_->SetData(std::span<const float>(mono.data() + done, n), position_);
    done += n;
    position_ += static_cast<int>(n);
    if (position_ == length) {
      position_ = 0;
      if (!loop_) Stop();  // a clip that does not loop ends the recording once full
    }
  }
}

}  // namespace vn::player
