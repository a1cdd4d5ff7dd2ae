#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "speech/Config.h"
#include "speech/Event.h"
#include "speech/IService.h"
#include "speech/LanguageCode.h"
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
// at every use.
class SpeechRecognitionManager : public IService {
 public:
  // Phrase hints: one array of phrases per speech context.
  using Contexts = std::vector<std::vector<std::string>>;

  explicit SpeechRecognitionManager(VoxClient& client, float checkOperationDelay = 0.1f);

  void Init() override;
  // The queue's step, then the operation check.
  void Update() override;
  void Dispose() override;

  void SetConfig(const Config& config) { _currentConfig = config; }
  Config* CurrentConfig() { return _currentConfig ? &*_currentConfig : nullptr; }
  const Config* CurrentConfig() const { return _currentConfig ? &*_currentConfig : nullptr; }

  // Sends the clip for recognition and returns the request's index. Throws
  // std::runtime_error("Config isn't seted! Use SetConfig method!") without a configuration,
  // ("AudioClip isn't seted!") without a clip, ("<TYPE> doesn't supported!") for a recognition
  // type other than the two recognitions, and the conversion's error for an encoding other
  // than LINEAR16. `contexts` may be null.
  long Recognize(platform::AudioClip* clip, const Contexts* contexts, LanguageCode language);

  // The request body for a clip: its WAV image in Base64 inside the JSON request.
  static std::string BuildRequestBody(platform::AudioClip& clip, const Config& config,
                                      const Contexts* contexts, LanguageCode language);

  Event<const RecognitionResponse&, long> RecognitionSuccessEvent;
  Event<const OperationLongRecognizeResponse&, long> LongRecognitionSuccessEvent;
  Event<const OperationResponse&, long> GetOperationDataSuccessEvent;
  Event<const std::string&, long> NetworkRequestFailedEvent;

  std::optional<Config> _currentConfig;
  std::unique_ptr<Networking> _networking;
  std::map<std::string, NetworkRequestStatus> OperationNames;
  float _checkOperationTimer = 0.0f;
  float _checkOperationDelay;
  std::mutex _lock;

 private:
  std::string Address(const std::string& path) const;
  void NetworkResponseEventHandler(const NetworkResponse& response);
  void CheckOperations();
  void Log(const std::string& line) const;

  VoxClient& client_;
};

}  // namespace vn
