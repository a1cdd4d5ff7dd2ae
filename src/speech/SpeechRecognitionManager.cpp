#include "speech/SpeechRecognitionManager.h"

#include <stdexcept>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Engine.h"
#include "platform/net/HttpClient.h"
#include "speech/AudioConvert.h"
#include "speech/RecognitionRequest.h"
#include "speech/SecretMask.h"
#include "speech/VoxClient.h"

namespace vn {

namespace {

bool Contains(const std::string& body, std::string_view word) {
  return body.find(word) != std::string::npos;
}

// Only a reply the service sent as a success may be read as one.
bool Replied(const NetworkResponse& r) {
  return r.error.empty() && r.status >= 200 && r.status < 300;
}

}  // namespace

SpeechRecognitionManager::SpeechRecognitionManager(VoxClient& client, float checkOperationDelay)
    : _checkOperationDelay(checkOperationDelay), client_(client) {}

void SpeechRecognitionManager::Init() {
  OperationNames.clear();
  _networking = std::make_unique<Networking>(client_.engine(), client_.requestTimeout,
                                             [this] { return CurrentConfig(); });
  _networking->NetworkResponseEvent.Subscribe(
      [this](const NetworkResponse& r) { NetworkResponseEventHandler(r); });
}

void SpeechRecognitionManager::Update() {
  if (_networking) _networking->Update();
  CheckOperations();
}

void SpeechRecognitionManager::Dispose() {
  if (_networking) _networking->Dispose();
}

std::string SpeechRecognitionManager::Address(const std::string& path) const {
  std::string base = client_.serviceAddress;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + path + "?key=" +
         (client_.isUseApiKeyFromSettings ? platform::HttpClient::Escape(client_.apiKey) : "");
}

std::string SpeechRecognitionManager::BuildRequestBody(platform::AudioClip& clip,
                                                       const Config& config,
                                                       const Contexts* contexts,
                                                       LanguageCode language) {
  RecognitionRequest request;
  RecognitionConfig& c = request.config;
  c.encoding = std::string(ToString(config.audioEncoding));
  c.sampleRateHertz = config.sampleRate;
  c.languageCode = LanguageTag(language);
  c.maxAlternatives = config.maxAlternatives;
  c.profanityFilter = config.isEnabledProfanityFilter;
  c.enableWordTimeOffsets = config.isEnabledWordTimeOffsets;
  if (contexts)
    for (const auto& phrases : *contexts) c.speechContexts.push_back(SpeechContext{phrases});
  // An encoding that does not convert throws from inside, before the body is returned.
  return ToJson(request, AudioConvert::ContentSize(clip),
                [&](std::string& out) { AudioConvert::AppendContent(clip, config, out); });
}

long SpeechRecognitionManager::Recognize(platform::AudioClip* clip, const Contexts* contexts,
                                         LanguageCode language) {
  const Config* config = CurrentConfig();
  if (!config) throw std::runtime_error("Config isn't seted! Use SetConfig method!");
  if (!clip) throw std::runtime_error("AudioClip isn't seted!");
  if (!client_.serviceUnavailable.empty()) throw std::runtime_error(client_.serviceUnavailable);
  std::string address;
  switch (config->recognitionType) {
    case GoogleNetworkType::SPEECH_RECOGNIZE:
      address = Address("/v1/speech:recognize");
      break;
    case GoogleNetworkType::SPEECH_LONGRECOGNIZE:
      address = Address("/v1/speech:longrunningrecognize");
      break;
    default:
      throw std::runtime_error(std::string(ToString(config->recognitionType)) +
                               " doesn't supported!");
  }
  std::string body = BuildRequestBody(*clip, *config, contexts, language);
  return _networking->SendRequest(address, std::move(body), config->recognitionType);
}

void SpeechRecognitionManager::Log(const std::string& line) const {
  client_.engine().log().Write(MaskSecret(line, client_.apiKey));
}

void SpeechRecognitionManager::NetworkResponseEventHandler(const NetworkResponse& r) {
  if (client_.isFullDebugLogIfError) Log(r.error + "\n" + r.response);
  const long index = r.netPacketIndex;
  auto unreadable = [&](const ReplyFormatError& e) {
    Log("can't read the reply to request " + std::to_string(index) + ": " + e.what());
  };
  switch (r.recognitionType) {
    case GoogleNetworkType::SPEECH_RECOGNIZE:
      if (Replied(r) && Contains(r.response, "results")) {
        try {
          const RecognitionResponse reply = ParseRecognitionResponse(r.response);
          RecognitionSuccessEvent.Raise(reply, index);
          return;
        } catch (const ReplyFormatError& e) {
          unreadable(e);
        }
      }
      break;
    case GoogleNetworkType::SPEECH_LONGRECOGNIZE:
      if (Replied(r) && Contains(r.response, "name")) {
        try {
          const OperationLongRecognizeResponse reply =
              ParseOperationLongRecognizeResponse(r.response);
          // The word alone is no operation: without a name there is nothing to poll.
          if (!reply.name.empty()) {
            {
              std::lock_guard lock(_lock);
              OperationNames[reply.name] = NetworkRequestStatus::WAITING_FOR_SEND;
            }
            LongRecognitionSuccessEvent.Raise(reply, index);
            return;
          }
        } catch (const ReplyFormatError& e) {
          unreadable(e);
        }
      }
      break;
    case GoogleNetworkType::GET_OPERATION:
      if (Replied(r) && Contains(r.response, "name")) {
        try {
          const OperationResponse reply = ParseOperationResponse(r.response);
          {
            std::lock_guard lock(_lock);
            auto it = OperationNames.find(reply.name);
            if (it != OperationNames.end())
              it->second =
                  reply.done ? NetworkRequestStatus::DONE : NetworkRequestStatus::WAITING_FOR_SEND;
          }
          // A finished operation that carries an error has no transcript to offer.
          if (reply.done && !reply.error.is_null()) break;
          GetOperationDataSuccessEvent.Raise(reply, index);
          return;
        } catch (const ReplyFormatError& e) {
          unreadable(e);
        }
      }
      break;
  }
  NetworkRequestFailedEvent.Raise(r.response, index);
}

void SpeechRecognitionManager::CheckOperations() {
  std::lock_guard lock(_lock);
  if (OperationNames.empty()) return;
  if (_checkOperationTimer <= 0.0f) {
    for (auto& [name, status] : OperationNames) {
      if (status != NetworkRequestStatus::WAITING_FOR_SEND) continue;
      _networking->SendRequest(Address("/v1/operations/" + platform::HttpClient::EscapePath(name)),
                               {}, GoogleNetworkType::GET_OPERATION);
      status = NetworkRequestStatus::WAITING_FOR_REQUEST;
    }
    _checkOperationTimer = _checkOperationDelay;
  }
  _checkOperationTimer -= client_.engine().time().deltaTime;
}

}  // namespace vn
