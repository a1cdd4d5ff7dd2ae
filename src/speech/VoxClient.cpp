#include "speech/VoxClient.h"

#include <exception>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PendingWork.h"
#include "speech/MediaManager.h"
#include "speech/SecretMask.h"
#include "speech/SpeechSettings.h"
#include "speech/VoiceDetectionManager.h"

namespace vn {

VoxClient* VoxClient::_Instance = nullptr;

VoxClient* VoxClient::Instance(platform::Engine& engine) {
  if (_Instance) return _Instance;
  platform::GameObject* object = engine.CreateRoot("[Singleton]VoxClient");
  return &engine.AddBehaviour<VoxClient>(*object, "VoxClient");
}

void VoxClient::ApplySettings() {
  const auto settings = engine().services().Get<SpeechSettings>();
  if (!settings) return;
  configs = settings->configs;
  currentConfigIndex = settings->currentConfigIndex;
  isDontDestroyOnLoad = settings->isDontDestroyOnLoad;
  isFullDebugLogIfError = settings->isFullDebugLogIfError;
  isUseApiKeyFromSettings = settings->isUseApiKeyFromSettings;
  apiKey = settings->apiKey;
  serviceAddress = settings->baseUrl;
  requestTimeout = settings->requestTimeout;
  automaticPunctuation = settings->automaticPunctuation;
  spokenPunctuation = settings->spokenPunctuation;
  serviceUnavailable = settings->unavailable;
}

void VoxClient::Awake() {
  if (_Instance && _Instance != this) {
    engine().Destroy(gameObject());
    return;
  }
  ApplySettings();
  if (isDontDestroyOnLoad) engine().DontDestroyOnLoad(gameObject());
  _Instance = this;

  _serviceLocator = std::make_unique<ServiceLocator>();
  _speechRecognitionManager =
      &_serviceLocator->Register(std::make_unique<SpeechRecognitionManager>(*this, 0.1f));
  _voiceDetectionManager = &_serviceLocator->Register(std::make_unique<VoiceDetectionManager>());
  SpeechRecognitionManager* requests = _speechRecognitionManager;
  _mediaManager = &_serviceLocator->Register(std::make_unique<MediaManager>(
      engine(), [requests]() -> const Config* { return requests->CurrentConfig(); }));
  _serviceLocator->InitAll();

  auto subscribe = [this](auto& event, auto handler) {
    const int id = event.Subscribe(std::move(handler));
    unsubscribe_.push_back([&event, id] { event.Unsubscribe(id); });
  };
  subscribe(_mediaManager->StartedRecordEvent, [this] { StartedRecordEventHandler(); });
  subscribe(_mediaManager->FinishedRecordEvent,
            [this](const std::shared_ptr<platform::AudioClip>& clip) {
              FinishedRecordEventHandler(clip);
            });
  subscribe(requests->RecognitionSuccessEvent,
            [this](const RecognitionResponse& r, long i) { RecognitionSuccessEvent.Raise(r, i); });
  subscribe(requests->NetworkRequestFailedEvent,
            [this](const std::string& m, long i) { NetworkRequestFailedEvent.Raise(m, i); });
  subscribe(requests->RequestFailedEvent,
            [this](const FailedReply& r, long i) { RequestFailedEvent.Raise(r, i); });
  subscribe(requests->RecognizerRestartingEvent,
            [this](bool restarting) { RecognizerRestartingEvent.Raise(restarting); });
  subscribe(requests->GetOperationDataSuccessEvent, [this](const OperationResponse& r, long i) {
    if (r.done) LongRecognitionSuccessEvent.Raise(r, i);
  });

  if (const auto work = engine().services().Get<platform::PendingWork>())
    pendingProbe_ = work->Add([self = platform::Handle<VoxClient>(this)] {
      return self ? self->PendingWork() : std::string();
    });

  if (currentConfigIndex >= 0 && static_cast<size_t>(currentConfigIndex) < configs.size())
    requests->SetConfig(configs[static_cast<size_t>(currentConfigIndex)]);
  else
    engine().log().Write("VoxClient: no configuration number " +
                         std::to_string(currentConfigIndex));
}

float VoxClient::NextDue() const {
  if (_Instance != this) return platform::kNeverDue;
  if (!pendingFailures_.empty()) return platform::kDueNow;
  return _serviceLocator ? _serviceLocator->NextDue() : platform::kNeverDue;
}

void VoxClient::Update() {
  if (_Instance != this) return;
  auto failures = std::move(pendingFailures_);
  pendingFailures_.clear();
  for (const auto& [message, index] : failures) {
    RequestFailedEvent.Raise(FailedReply{0, {}, message}, index);
    NetworkRequestFailedEvent.Raise(message, index);
  }
  _serviceLocator->UpdateAll();
}

void VoxClient::Unsubscribe() {
  for (const auto& undo : unsubscribe_) undo();
  unsubscribe_.clear();
}

std::string VoxClient::PendingWork() const {
  size_t requests = pendingFailures_.size();
  size_t operations = 0;
  if (_speechRecognitionManager) {
    if (_speechRecognitionManager->_networking)
      requests += _speechRecognitionManager->_networking->_networkRequests.size();
    requests += _speechRecognitionManager->HeldTakes();
    for (const auto& [name, status] : _speechRecognitionManager->OperationNames)
      operations += status != NetworkRequestStatus::DONE;
  }
  if (requests == 0 && operations == 0) return {};
  return "speech: " + std::to_string(requests) + " request(s), " + std::to_string(operations) +
         " long-running recognition(s)";
}

void VoxClient::OnDestroy() {
  if (_Instance != this) return;
  if (const auto work = engine().services().Get<platform::PendingWork>(); work && pendingProbe_)
    work->Remove(pendingProbe_);
  pendingProbe_ = 0;
  Unsubscribe();
  _serviceLocator->DisposeAll();
  _Instance = nullptr;
}

void VoxClient::StartRecord(bool isEnabledVoiceDetection) {
  if (!_mediaManager) return;
  _mediaManager->IsEnabledVoiceDetection = isEnabledVoiceDetection;
  _mediaManager->StartRecord();
}

void VoxClient::StopRecord() {
  if (_mediaManager) _mediaManager->StopRecord();
}

void VoxClient::SetLanguage(LanguageCode language) {
  if (currentConfigIndex >= 0 && static_cast<size_t>(currentConfigIndex) < configs.size())
    configs[static_cast<size_t>(currentConfigIndex)].defaultLanguage = language;
  if (_speechRecognitionManager)
    if (Config* config = _speechRecognitionManager->CurrentConfig())
      config->defaultLanguage = language;
}

long VoxClient::Recognize(platform::AudioClip* clip, const Contexts* contexts,
                          LanguageCode language) {
  if (!_speechRecognitionManager)
    throw std::runtime_error("Config isn't seted! Use SetConfig method!");
  const long index = _speechRecognitionManager->Recognize(clip, contexts, language);
  RequestSentEvent.Raise(clip, index);
  return index;
}

void VoxClient::StartedRecordEventHandler() {
  StartedRecordEvent.Raise();
}

void VoxClient::FinishedRecordEventHandler(const std::shared_ptr<platform::AudioClip>& clip) {
  FinishedRecordEvent.Raise(clip);
  if (_mediaManager->IsEnabledVoiceDetection) return;
  const Config* config = _speechRecognitionManager->CurrentConfig();
  const LanguageCode language = config ? config->defaultLanguage : LanguageCode::en_GB;
  try {
    Recognize(clip.get(), _currentSpeechContexts ? &*_currentSpeechContexts : nullptr, language);
  } catch (const std::exception& e) {
    // The caller here is a tap handler of the recording window: the failure reaches it as an
    // event, not as an exception through the screen code.
    const std::string message = MaskSecret(e.what(), apiKey);
    engine().log().Write(message);
    pendingFailures_.emplace_back(message, -1);
  }
}

}  // namespace vn
