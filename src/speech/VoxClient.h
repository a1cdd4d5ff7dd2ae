#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "speech/Config.h"
#include "speech/Event.h"
#include "speech/FailedReply.h"
#include "speech/IService.h"
#include "speech/LanguageCode.h"
#include "speech/RecognitionResponse.h"
#include "speech/SpeechRecognitionManager.h"
#include "speech/TakeParts.h"

namespace vn::platform {
class AudioClip;
class Engine;
}  // namespace vn::platform

namespace vn {

class MediaManager;

// The speech-recognition client: one per engine. It records the engine's microphone, sends each
// finished recording to the recognition service and raises the outcome as events, all from
// its per-frame step on the main thread. Its configuration comes from the SpeechSettings
// engine service when it is created; without that service the fields below keep their values.
class VoxClient : public platform::Behaviour {
 public:
  using Contexts = SpeechRecognitionManager::Contexts;

  // The engine's live client, or null.
  static VoxClient* _Instance(const platform::Engine& engine);
  // The engine's live client; without one, a root object "[Singleton]VoxClient" carrying a new
  // client. Needs the type "VoxClient" in the engine's behaviour registry.
  static VoxClient* Instance(platform::Engine& engine);

  void Awake() override;
  void Update() override;
  float NextDue() const override;
  void OnDestroy() override;

  void StartRecord(bool isEnabledVoiceDetection);
  void StopRecord();
  void SetLanguage(LanguageCode language);
  void SetContext(Contexts contexts) { _currentSpeechContexts = std::move(contexts); }
  // Passes to the request manager (and throws what it throws). A clip whose request body would
  // exceed maxRequestBytes goes as consecutive parts cut at pauses: their replies are joined in
  // order and raised once under the returned index, as one take's. The same clip recognized
  // again after a part failed sends only the parts that failed.
  long Recognize(platform::AudioClip* clip, const Contexts* contexts, LanguageCode language);

  void FinishedRecordEventHandler(const std::shared_ptr<platform::AudioClip>& clip);
  void StartedRecordEventHandler();
  // What the client still waits for (requests without their reply, long-running recognitions
  // not done), or the empty text.
  std::string PendingWork() const;

  std::vector<Config> configs;
  int currentConfigIndex = 0;
  bool isDontDestroyOnLoad = false;
  bool isFullDebugLogIfError = false;
  bool isUseApiKeyFromSettings = true;
  std::string apiKey;
  std::string serviceAddress = "https://speech.googleapis.com";
  std::chrono::milliseconds requestTimeout{60'000};
  bool automaticPunctuation = true;  // sent as enableAutomaticPunctuation
  bool spokenPunctuation = true;     // sent as enableSpokenPunctuation
  // The largest request body the recognizers accept.
  std::size_t maxRequestBytes = kMaxRequestBodyBytes;
  // Set when no recognizer can be reached: every request fails with this message.
  std::string serviceUnavailable;

  std::optional<Contexts> _currentSpeechContexts;
  // The services in the order they are initialised, stepped and disposed in: the request
  // manager, then the recorder.
  std::vector<std::unique_ptr<IService>> _serviceLocator;
  MediaManager* _mediaManager = nullptr;
  SpeechRecognitionManager* _speechRecognitionManager = nullptr;

  Event<> StartedRecordEvent;
  Event<const std::shared_ptr<platform::AudioClip>&> FinishedRecordEvent;
  Event<const RecognitionResponse&, long> RecognitionSuccessEvent;
  Event<const std::string&, long> NetworkRequestFailedEvent;
  Event<const OperationResponse&, long> LongRecognitionSuccessEvent;
  // Raised just before each NetworkRequestFailedEvent, with the HTTP status and transport error
  // as well: FailureReason(reply) is the reason in words (error.message, or the status).
  Event<const FailedReply&, long> RequestFailedEvent;
  // true: the offline recognizer went away and is restarting (takes wait for it); false: it is
  // back (the waiting takes are sent), or it could not be restarted (they fail).
  Event<bool> RecognizerRestartingEvent;
  // Each clip sent for recognition, with the index its reply will carry.
  Event<const platform::AudioClip*, long> RequestSentEvent;

 private:
  // A part of a take sent in parts, with its own audio until it is answered.
  struct Part {
    std::shared_ptr<platform::AudioClip> clip;
    long request = 0;
    std::string operation;  // of a long-running part
    enum class State { Sent, Done, Failed } state = State::Sent;
    bool longRunning = false;
    std::vector<SpeechRecognitionResult> results;
    FailedReply failure;
    std::string message;
  };
  struct LongTake {
    // The whole take, to know it when it is sent again (never read through).
    const platform::AudioClip* clip = nullptr;
    int frames = 0;
    long index = 0;  // what its joined reply or failure carries
    std::vector<Part> parts;
  };

  void ApplySettings();
  void Unsubscribe();
  long RecognizeInParts(platform::AudioClip& clip, const Contexts* contexts, LanguageCode language);
  long SendParts(LongTake& take, const Contexts* contexts, LanguageCode language);
  // The part a request of a take in parts belongs to, or null.
  Part* FindPart(long request, LongTake** take = nullptr);
  Part* FindOperationPart(const std::string& name, LongTake** take = nullptr);
  // The first part still waiting for its answer that `matches`, and the take it belongs to.
  template <class Matches>
  Part* FindSentPart(const Matches& matches, LongTake** take);
  // A part's reply or failure came: once none is waiting, the take's outcome is raised.
  void Settle(LongTake& take);

  std::vector<std::function<void()>> unsubscribe_;
  // Failures found outside the per-frame step, raised at the start of the next one.
  std::vector<std::pair<std::string, long>> pendingFailures_;
  int pendingProbe_ = 0;
  std::vector<LongTake> longTakes_;
};

}  // namespace vn
