#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "speech/Config.h"
#include "speech/Event.h"
#include "speech/SpeechEnums.h"

namespace vn::platform {
class Engine;
class HttpTransfer;
}  // namespace vn::platform

namespace vn {

struct NetworkRequest {
  long netPacketIndex = 0;
  GoogleNetworkType recognitionType = GoogleNetworkType::SPEECH_RECOGNIZE;
  std::shared_ptr<const platform::HttpTransfer> request;  // null when it could not be sent
};

struct NetworkResponse {
  long netPacketIndex = 0;
  GoogleNetworkType recognitionType = GoogleNetworkType::SPEECH_RECOGNIZE;
  std::string response;  // reply body
  std::string error;     // transport error text, empty when a reply came
  long status = 0;       // HTTP status, 0 without a reply
};

// The request queue of the speech client: sends through the engine's HTTP service and, once
// per frame, hands every finished exchange on in sending order.
class Networking {
 public:
  // `currentConfig` tells whether the app-identity headers go along (null: none).
  Networking(platform::Engine& engine, std::chrono::milliseconds timeout,
             std::function<const Config*()> currentConfig);

  // Queues and starts a request (GET for GET_OPERATION, POST otherwise); returns its index.
  long SendRequest(const std::string& address, std::string body, GoogleNetworkType type);
  // The same under an index handed out before (NewIndex, or an earlier request's, for a request
  // sent again): its answer reaches the subscribers under that index.
  void SendRequest(long index, const std::string& address, std::string body,
                   GoogleNetworkType type);
  long NewIndex() { return _packetIndex++; }
  void Update();
  // Stops every pending request and forgets it; its reply never comes.
  void Dispose();

  Event<const NetworkResponse&> NetworkResponseEvent;

  std::vector<NetworkRequest> _networkRequests;
  std::vector<NetworkResponse> _networkResponses;
  long _packetIndex = 0;

 private:
  platform::Engine& engine_;
  std::chrono::milliseconds timeout_;
  std::function<const Config*()> currentConfig_;
};

}  // namespace vn
