#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "speech/Config.h"
#include "speech/Event.h"
#include "speech/FailedReply.h"
#include "speech/IService.h"
#include "speech/LanguageCode.h"
#include "speech/LocalRecognizer.h"
#include "speech/Networking.h"
#include "speech/RecognitionResponse.h"
#include "speech/SpeechEnums.h"

namespace vn::platform {
class AudioClip;
}

namespace vn {

class VoxClient;

// Builds recognition requests, sends them through its request queue, reads the replies and
// polls long-running operations. Reads the service address, key and debug flag from its client
// at every use. With the app's own offline recognizer (a LocalRecognizer engine service) it keeps
// each take until its answer: a take whose transfer broke because the recognizer went away is
// held, and sent again once when a new recognizer listens; takes made meanwhile wait for it.
class SpeechRecognitionManager : public IService {
 public:
  // Phrase hints: one array of phrases per speech context.
  using Contexts = std::vector<std::vector<std::string>>;

  explicit SpeechRecognitionManager(VoxClient& client, float checkOperationDelay = 0.1f);

  void Init() override;
  // The queue's step, then the operation check.
  void Update() override;
  float NextDue() const override;
  void Dispose() override;

  void SetConfig(const Config& config) { _currentConfig = config; }
  Config* CurrentConfig() { return _currentConfig ? &*_currentConfig : nullptr; }
  const Config* CurrentConfig() const { return _currentConfig ? &*_currentConfig : nullptr; }

  // Audio longer than this goes as a long-running recognition whatever the configured type:
  // the plain one refuses it.
  static constexpr double kSyncLimitSeconds = 60.0;

  // Sends the clip for recognition and returns the request's index. Throws
  // std::runtime_error("Config isn't seted! Use SetConfig method!") without a configuration,
  // ("AudioClip isn't seted!") without a clip, ("<TYPE> doesn't supported!") for a recognition
  // type other than the two recognitions, and the conversion's error for an encoding other
  // than LINEAR16. `contexts` may be null.
  long Recognize(platform::AudioClip* clip, const Contexts* contexts, LanguageCode language);

  // The request body for a clip: its WAV image in Base64 inside the JSON request.
  static std::string BuildRequestBody(platform::AudioClip& clip, const Config& config,
                                      const Contexts* contexts, LanguageCode language,
                                      bool automaticPunctuation = false,
                                      bool spokenPunctuation = false);

  Event<const RecognitionResponse&, long> RecognitionSuccessEvent;
  Event<const OperationLongRecognizeResponse&, long> LongRecognitionSuccessEvent;
  Event<const OperationResponse&, long> GetOperationDataSuccessEvent;
  Event<const std::string&, long> NetworkRequestFailedEvent;
  // Raised just before each NetworkRequestFailedEvent, with the status and transport error the
  // message alone does not carry (FailureReason makes a sentence of it).
  Event<const FailedReply&, long> RequestFailedEvent;
  // true: the offline recognizer went away and is restarting; false: it is back, or it could
  // not be restarted (the takes held for it then fail).
  Event<bool> RecognizerRestartingEvent;

  // While a reply is handled: the operation it polls, or the empty text.
  const std::string& HandledOperation() const { return handledOperation_; }

  // Takes waiting for the offline recognizer to come back.
  size_t HeldTakes() const { return held_.size(); }

  std::optional<Config> _currentConfig;
  std::unique_ptr<Networking> _networking;
  std::map<std::string, NetworkRequestStatus> OperationNames;
  float _checkOperationTimer = 0.0f;
  float _checkOperationDelay;
  mutable std::mutex _lock;

 private:
  using Clock = std::chrono::steady_clock;

  // A request body kept for the offline recognizer, to send again if it went away.
  struct Take {
    std::string path;
    std::string body;
    GoogleNetworkType type = GoogleNetworkType::SPEECH_RECOGNIZE;
    int generation = 0;  // the recognizer's start it went to; 0: not sent yet
    bool resent = false;
  };
  // A take waiting: for the recognizer to come back, or for the verdict on a broken transfer.
  struct Held {
    long index = 0;
    NetworkResponse failure;  // the broken transfer's, raised if the recognizer was not at fault
    Clock::time_point verdictBy;  // while the recognizer still runs as before
  };

  std::string Address(const std::string& path) const;
  void NetworkResponseEventHandler(const NetworkResponse& response);
  void CheckOperations();
  void Log(const std::string& line) const;
  void Fail(const FailedReply& reply, const std::string& message, long index);
  void FailWith(const NetworkResponse& response);
  void FollowRecognizer();
  void SendHeld();
  bool Hold(const NetworkResponse& response, const std::string& operation);
  void ForgetTake(long index);
  void ForgetOperation(const std::string& name);

  VoxClient& client_;
  std::shared_ptr<LocalRecognizer> local_;
  LocalRecognizer::State localState_ = LocalRecognizer::State::Running;
  int localGeneration_ = 0;
  std::map<long, Take> takes_;                  // by request index, until answered
  std::map<std::string, long> operationTakes_;  // operation name → its take's index
  std::map<long, std::string> polls_;           // poll request index → operation name
  std::vector<Held> held_;
  std::string handledOperation_;
};

}  // namespace vn
