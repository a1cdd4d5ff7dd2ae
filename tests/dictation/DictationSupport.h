#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/App.h"
#include "net/LoopbackPeer.h"
#include "notes/NotesTestSupport.h"
#include "platform/audio/FileMicrophone.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Text.h"
#include "speech/SpeechSettings.h"
#include "speech/SpeechTestSupport.h"
#include "speech/voice.h"

namespace vn::test {

inline constexpr const char* kWnd = "Main/Canvas/Msg/wndSucc";
inline constexpr const char* kField =
    "Main/Canvas/Msg/wndSucc/Scroll View/Viewport/Content/TMPInputFieldTxt";
inline constexpr const char* kTitleField = "Main/Canvas/Msg/wndSucc/TMPInputFieldTtl";
inline constexpr const char* kError = "Main/Canvas/Msg/wndError";
inline constexpr const char* kErrorText = "Main/Canvas/Msg/wndError/Loading/wndText";
inline constexpr const char* kErrorTitle = "Main/Canvas/Msg/wndError/Loading/ttl_wnd_error";
inline constexpr const char* kSendAgain = "Main/Canvas/Msg/wndError/Loading/btn_send_again";
inline constexpr const char* kStrip = "Main/Canvas/Msg/wndSucc/RecordState";
inline constexpr const char* kRecognize = "/v1/speech:recognize";

// Opens the first category and the recording window, as a person would.
inline constexpr const char* kOpenWindow = "tap 0000Category\ntap btnAddNote\n";
// One take: start, a sixth of a second of speech, stop, and the reply.
inline constexpr const char* kTake = "tap btn_again\nframes 10\ntap btn_send\nsettle 10\n";

// A recognition reply with one result per entry, each with those alternatives' transcripts.
inline std::string Reply(const std::vector<std::vector<std::string>>& results) {
  nlohmann::json body = {{"results", nlohmann::json::array()}};
  for (const auto& alternatives : results) {
    nlohmann::json result = {{"alternatives", nlohmann::json::array()}};
    for (const auto& t : alternatives) result["alternatives"].push_back({{"transcript", t}});
    body["results"].push_back(result);
  }
  return body.dump();
}

// A ramp no two nearby samples of which are alike, so sent audio can be compared.
inline std::vector<float> Speech() {
  std::vector<float> samples(16000);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>(static_cast<int>(i % 2000) - 1000) / 2000.0f;
  return samples;
}

struct DictationOptions {
  std::vector<std::string> prefs = {};
  bool microphone = true;
  GoogleNetworkType recognitionType = GoogleNetworkType::SPEECH_RECOGNIZE;
  std::string baseUrl = {};  // default: the loopback peer
  std::function<void(Config&)> config = {};
  std::function<void(SpeechSettings&)> settings = {};
};

// The notes screen of the real app on a scratch data folder, talking to a loopback peer of the
// recognition service, with a file-fed microphone unless told otherwise.
class Dictation {
 public:
  explicit Dictation(const DictationOptions& options = {})
      : app_(AppOptions{dir_.path(), {}, WithDefaults(options.prefs)}) {
    auto settings =
        testing_support::TestSettings(options.baseUrl.empty() ? peer.base() : options.baseUrl);
    settings.configs[0].recognitionType = options.recognitionType;
    if (options.config) options.config(settings.configs[0]);
    if (options.settings) options.settings(settings);
    app_.engine().services().Set(std::make_shared<SpeechSettings>(settings));
    if (options.microphone)
      app_.UseMicrophone(std::make_shared<platform::FileMicrophone>("voice", Speech(), 16000));
    app_.Start("31-05-18");
    runner_ = app_.MakeRunner(out_);
  }

  std::string Run(const std::string& script) {
    std::string err;
    EXPECT_EQ(RunCode(script, err), 0) << err;
    return out_.str();
  }
  int RunCode(const std::string& script, std::string& err) {
    out_.str("");
    std::istringstream in(script);
    std::ostringstream errors;
    const int code = runner_->Run(in, errors);
    err = errors.str();
    return code;
  }

  platform::Engine& engine() { return app_.engine(); }
  platform::GameObject* At(const std::string& path) {
    platform::GameObject* object = engine().FindPath(path);
    EXPECT_NE(object, nullptr) << path;
    return object;
  }
  std::string Text(const std::string& path) {
    auto* text = At(path)->GetComponent<platform::Text>();
    return text ? text->text : "(no text)";
  }
  std::string FieldText(const std::string& path = kField) {
    return At(path)->GetComponent<platform::InputField>()->text();
  }
  bool Shown(const std::string& path) { return At(path)->activeInHierarchy(); }
  int Played(const std::string& sound) {
    return At("Sounds/" + sound)->GetComponent<platform::AudioSource>()->playCount;
  }
  nlohmann::json Prefs() { return app_.Prefs(); }
  voice& window() { return *engine().FindObjectOfType<voice>(); }
  std::filesystem::path dataDir() const { return dir_.path(); }
  // The notes file once the saves handed over so far are on disk.
  std::string FileBytes() {
    app_.WaitForSaves();
    return Bytes(dir_ / "SaveData.xml");
  }

  testing_support::LoopbackPeer peer;

 private:
  static std::vector<std::string> WithDefaults(std::vector<std::string> prefs) {
    prefs.insert(prefs.begin(), "LANGUAGE=2");
    return prefs;
  }
  TempDir dir_;
  App app_;
  std::ostringstream out_;
  std::unique_ptr<ScriptRunner> runner_;
};

// The audio content and the language of a recorded recognition request.
inline std::string AudioOf(const testing_support::RecordedRequest& request) {
  return nlohmann::json::parse(request.body)["audio"]["content"].get<std::string>();
}
// What the app reported to analytics: each event's text or milestone's name, in order.
inline std::vector<std::string> AnalyticsOf(const std::filesystem::path& dataDir) {
  std::vector<std::string> reports;
  std::istringstream lines(Bytes(dataDir / "analytics.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line);
    if (j.contains("event")) reports.push_back(j["event"].get<std::string>());
    if (j.contains("progression")) reports.push_back(j["name"].get<std::string>());
  }
  return reports;
}
inline std::string LanguageOf(const testing_support::RecordedRequest& request) {
  return nlohmann::json::parse(request.body)["config"]["languageCode"].get<std::string>();
}

}  // namespace vn::test
