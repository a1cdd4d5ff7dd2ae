/*
 * Runs the speech server inside the test process and gives tests an HTTP client for it. RequestFor
 * turns a WAV file into a JSON body, Post and Get send requests with the key in the query string,
 * and Wrap turns the outcome into an HttpReply. Construction returns only once the server is
 * running, so a test can send at once; destruction stops the server and then joins its thread.
 */
#pragma once

#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "speechd/Server.h"
#include "speechd/SpeechClips.h"

namespace vn::testing_support {

inline constexpr const char* kModelDir = "/usr/share/pocketsphinx/model/en-us";
inline constexpr const char* kTestKey = "local-test-key";

inline std::string Base64(const std::vector<std::uint8_t>& bytes) {
  // Base64 gives four characters for each three bytes begun, and EVP_EncodeBlock adds a
  // terminating NUL: 4 bytes need (4 + 2) / 3 * 4 + 1 = 9. The resize below drops the NUL, leaving
  // 8.
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// A recognize request for a WAV file, in the shape the app's client sends.
inline nlohmann::json RequestFor(const std::filesystem::path& wav, int rate = 16000,
                                 const std::string& language = "en-US", int alternatives = 1) {
  return {{"config",
           {{"encoding", "LINEAR16"},
            {"sampleRateHertz", rate},
            {"languageCode", language},
            {"maxAlternatives", alternatives},
            {"profanityFilter", false},
            {"speechContexts", nlohmann::json::array()},
            {"enableWordTimeOffsets", false}}},
          {"audio", {{"content", Base64(SpeechClips::Bytes(wav))}}}};
}

// The default constructor is noexcept: nlohmann::json's own holds a throw for a kind of value it
// is never given, which the exception check follows.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct HttpReply {
  // Stays 0 when no HTTP response came back.
  int status = 0;
  nlohmann::json body;
  std::string text;

  // The first transcript, or "" when the reply has none.
  std::string Top() const {
    const nlohmann::json* results = &body;
    // A finished operation nests its results under "response", while a direct answer has them at
    // the top. contains() is false for anything but an object, so a body that was not JSON ends as
    // "".
    if (body.contains("response")) results = &body["response"];
    if (!results->contains("results")) return "";
    return (*results)["results"][0]["alternatives"][0].value("transcript", "");
  }
};

inline speechd::ServerOptions TestServerOptions() {
  speechd::ServerOptions o;
  o.key = kTestKey;
  o.model = speechd::ModelPaths::EnglishUnder(kModelDir);
  o.workers = 2;
  o.waiting = 2;
  return o;
}

// The offline recognizer's server in this process, on a free loopback port.
class LocalSpeechd {
 public:
  // The comma expression runs RouteLibraryLog before server_ is constructed and discards its
  // result.
  explicit LocalSpeechd(speechd::ServerOptions options = TestServerOptions())
      : server_((speechd::Decoder::RouteLibraryLog(), std::move(options))) {
    // Port 0 asks the system for a free one; binding before the thread starts means port_ is known
    // before any request.
    port_ = server_.Bind("127.0.0.1", 0);
    thread_ = std::thread([this] { server_.Listen(); });
    while (!server_.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalSpeechd() {
    // Must precede the join, which waits for Listen to return.
    server_.Stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  HttpReply Post(const std::string& path, const std::string& body,
                 const std::string& key = kTestKey) const {
    auto client = Client();
    return Wrap(client.Post(Target(path, key), body, "application/json"));
  }
  HttpReply Post(const std::string& path, const nlohmann::json& body,
                 const std::string& key = kTestKey) const {
    return Post(path, body.dump(), key);
  }
  HttpReply Get(const std::string& path, const std::string& key = kTestKey) const {
    auto client = Client();
    return Wrap(client.Get(Target(path, key)));
  }
  // Polls a long-running operation until it is done (or 60 s pass).
  HttpReply WaitForOperation(const std::string& name) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    HttpReply reply;
    do {
      reply = Get("/v1/operations/" + name);
      // A failed request, status 0 included, ends the polling at once; a missing "done" counts as
      // not done.
      if (reply.status != 200 || reply.body.value("done", false)) return reply;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    // After the time limit this is the last unfinished reply, so callers must check "done"
    // themselves.
    return reply;
  }

 private:
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(120, 0);
    client.set_write_timeout(120, 0);
    return client;
  }
  static std::string Target(const std::string& path, const std::string& key) {
    // An empty key sends no key parameter at all. The path must not have a query of its own, and
    // the key is not escaped.
    return key.empty() ? path : path + "?key=" + key;
  }
  static HttpReply Wrap(const httplib::Result& result) {
    HttpReply reply;
    if (!result) return reply;
    reply.status = result->status;
    reply.text = result->body;
    // The false turns parse exceptions off: plain text such as the metrics page yields a discarded
    // value, and the raw answer stays in text.
    reply.body = nlohmann::json::parse(result->body, nullptr, false);
    return reply;
  }

  speechd::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace vn::testing_support
