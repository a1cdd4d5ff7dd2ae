/*
 * Queues requests to the speech service and turns each finished transfer into a NetworkResponse.
 * SendRequest builds the HTTP message and puts it in _networkRequests; Update moves what has
 * finished to _networkResponses and raises the event for it. A reply is matched to its request by
 * the packet index. Dispose also drops the subscribers, so a later use has to subscribe again.
 */
#include "speech/Networking.h"

#include "platform/engine/Engine.h"
#include "platform/net/HttpClient.h"

namespace vn {

Networking::Networking(platform::Engine& engine, std::chrono::milliseconds timeout,
                       std::function<const Config*()> currentConfig)
    : engine_(engine), timeout_(timeout), currentConfig_(std::move(currentConfig)) {}

long Networking::SendRequest(const std::string& address, std::string body, GoogleNetworkType type) {
  const long index = NewIndex();
  SendRequest(index, address, std::move(body), type);
  return index;
}

void Networking::SendRequest(long index, const std::string& address, std::string body,
                             GoogleNetworkType type) {
  NetworkRequest request{index, type, nullptr};

  platform::HttpRequest http;
  http.method = type == GoogleNetworkType::GET_OPERATION ? "GET" : "POST";
  http.url = address;
  http.body = std::move(body);
  http.timeout = timeout_;
  http.headers.emplace_back("Content-Type", "application/json");
  // The configuration is asked for at each send, so a change applies from the next request.
  const Config* config = currentConfig_ ? currentConfig_() : nullptr;
  if (config && config->enabledAndroidCertificateCheck) {
    http.headers.emplace_back("X-Android-Package", config->packageName);
    http.headers.emplace_back("X-Android-Cert", config->keySignature);
  }
  // Without a client the handle stays null, and the entry is queued all the same so that its index
  // still gets an answer.
  if (const auto client = engine_.services().Get<platform::HttpClient>())
    request.request = client->Send(std::move(http));

  _networkRequests.push_back(std::move(request));
}

void Networking::Update() {
  // Finished requests leave the queue before any handler runs, so a handler may send anew.
  std::vector<NetworkRequest> finished;
  // A null handle counts as finished, so an unsent request is answered at the next Update with an
  // error and status 0.
  std::erase_if(_networkRequests, [&](NetworkRequest& r) {
    if (r.request && !r.request->done()) return false;
    finished.push_back(std::move(r));
    return true;
  });
  for (const NetworkRequest& r : finished) {
    NetworkResponse response{r.netPacketIndex, r.recognitionType, {}, {}, 0};
    if (r.request) {
      response.response = r.request->body();
      response.error = r.request->error();
      response.status = r.request->status();
    } else {
      response.error = "no HTTP client";
    }
    _networkResponses.push_back(response);
    NetworkResponseEvent.Raise(_networkResponses.back());
  }
}

void Networking::Dispose() {
  if (const auto client = engine_.services().Get<platform::HttpClient>())
    for (const NetworkRequest& r : _networkRequests)
      if (r.request) client->Cancel(r.request);
  _networkRequests.clear();
  NetworkResponseEvent.Clear();
}

}  // namespace vn
