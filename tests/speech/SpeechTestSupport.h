/*
 * Shared fixtures for the speech tests: a base64 decoder, ready settings, a microphone fed by the
 * test, an engine stepped by hand and a recorder of client events. A test builds a SpeechEngine,
 * usually from TestSettings, creates a client on it, attaches an Outcomes before anything is sent
 * and runs frames until the expected event has been recorded. Engine time advances only through
 * those frames.
 */
#pragma once

#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/Microphone.h"
#include "platform/engine/Engine.h"
#include "platform/net/HttpClient.h"
#include "speech/Register.h"
#include "speech/SpeechSettings.h"
#include "speech/VoxClient.h"

namespace vn::testing_support {

// Returns an empty vector for text that EVP_DecodeBlock refuses. The decoder counts padding as
// zero bytes, so they are taken off again: "QQ==" decodes to 3 bytes, has two padding signs and
// ends as 1 byte.
inline std::vector<std::uint8_t> DecodeBase64(const std::string& text) {
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return {};
  size_t size = static_cast<size_t>(n);
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size;  // padding decodes as 0
  out.resize(size);
  return out;
}

inline SpeechSettings TestSettings(const std::string& baseUrl) {
  SpeechSettings s;
  Config c;
  c.name = "test";
  s.configs = {c};
  s.apiKey = "test-key";
  s.baseUrl = baseUrl;
  s.requestTimeout = std::chrono::seconds(5);
  return s;
}

// A microphone whose delivery the test drives: Deliver writes the next values of a fixed
// sequence into the looping clip, as a device would between two frames.
class ScriptedMicrophone : public platform::Microphone {
 public:
  // Runs from 1/1024 to 1000/1024 and repeats after 1000 indices. It is never 0, so a delivered
  // sample differs from silence, and each value is exact in a float.
  static float Value(size_t i) { return static_cast<float>(i % 1000 + 1) / 1024.0f; }

  std::vector<std::string> devices() const override { return {"scripted"}; }
  std::shared_ptr<platform::AudioClip> Start(const std::string&, bool, int lengthSec,
                                             int frequency) override {
    // A new clip and position, but next_ is left alone: a second capture carries on with the
    // values unless RestartSequence is called.
    clip_ = platform::AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
    position_ = 0;
    recording_ = true;
    ++starts_;
    return clip_;
  }
  int GetPosition(const std::string&) const override { return position_; }
  bool IsRecording(const std::string&) const override { return recording_; }
  void End(const std::string&) override { recording_ = false; }
  bool HasUserAuthorizedPermission() const override { return true; }
  void RequestUserPermission() override {}
  void Poll(float) override {}

  // Writes `count` values, continuing the sequence of this capture; returns their indices.
  std::pair<size_t, size_t> Deliver(size_t count) {
    // Start must have run, as it creates the clip. The position wraps at the clip's end and
    // overwrites the oldest samples; the returned range is half open.
    const size_t from = next_;
    for (size_t i = 0; i < count; ++i) {
      const float v = Value(next_++);
      clip_->SetData(std::span<const float>(&v, 1), position_);
      position_ = (position_ + 1) % clip_->samples();
    }
    return {from, next_};
  }
  void RestartSequence(size_t at) { next_ = at; }
  int starts() const { return starts_; }

 private:
  std::shared_ptr<platform::AudioClip> clip_;
  int position_ = 0;
  bool recording_ = false;
  size_t next_ = 0;
  int starts_ = 0;
};

// An engine with the speech behaviours, the given settings and an HTTP client; frames of 1/60 s.
class SpeechEngine {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  explicit SpeechEngine(SpeechSettings settings, bool withHttp = true) {
    // The engine already holds a pointer to this registry, which must be filled before
    // CreateClient asks for a VoxClient by name.
    RegisterSpeechBehaviours(registry);
    engine.services().Set<SpeechSettings>(std::make_shared<SpeechSettings>(std::move(settings)));
    if (withHttp) platform::InstallHttpClient(engine, http);
  }

  VoxClient& CreateClient(const std::string& name = "Speech") {
    platform::GameObject* object = engine.CreateRoot(name);
    return engine.AddBehaviour<VoxClient>(*object, "VoxClient");
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.RunFrame(kFrame);
  }

  // Runs frames (with a short pause for the peer) until `done` or the wall-time limit.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one already met needs no frame and one met in
    // the last frame still counts. Each pass adds 1/60 s of engine time, however little wall time
    // it takes.
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      engine.RunFrame(kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Declared before engine, which takes its address on construction and is destroyed first.
  platform::BehaviourRegistry registry;
  platform::Engine engine{platform::EngineOptions{{}, &registry}};
  std::shared_ptr<platform::HttpClient> http = std::make_shared<platform::HttpClient>();
};

// Everything a client raised, in order.
struct Outcomes {
  // The handlers capture this, so the object must stay where it was built while the client can
  // raise events; a copy would receive nothing.
  explicit Outcomes(VoxClient& client) {
    client.RecognitionSuccessEvent.Subscribe(
        [this](const RecognitionResponse& r, long i) { successes.emplace_back(r, i); });
    client.NetworkRequestFailedEvent.Subscribe(
        [this](const std::string& m, long i) { failures.emplace_back(m, i); });
    client.LongRecognitionSuccessEvent.Subscribe(
        [this](const OperationResponse& r, long i) { operations.emplace_back(r, i); });
    client.FinishedRecordEvent.Subscribe(
        [this](const std::shared_ptr<platform::AudioClip>& c) { clips.push_back(c); });
    client.StartedRecordEvent.Subscribe([this] { ++started; });
  }
  // Counts the outcomes of requests; clips and recording starts are left out.
  size_t count() const { return successes.size() + failures.size() + operations.size(); }

  std::vector<std::pair<RecognitionResponse, long>> successes;
  std::vector<std::pair<std::string, long>> failures;
  std::vector<std::pair<OperationResponse, long>> operations;
  std::vector<std::shared_ptr<platform::AudioClip>> clips;
  int started = 0;
};

}  // namespace vn::testing_support
