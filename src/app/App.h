#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/DataFolderLock.h"
#include "app/OfflineRecognizer.h"
#include "app/ScriptRunner.h"
#include "app/ScriptedFolderPicker.h"
#include "platform/android/DesktopActivity.h"
#include "platform/audio/Microphone.h"
#include "platform/engine/Engine.h"

namespace vn::platform {
class DataFolder;
}

namespace vn {

struct ServiceSettings;

// Registers every behaviour the scene files may name.
void RegisterAllBehaviours(platform::BehaviourRegistry& registry);

// $XDG_DATA_HOME/voicenotes, else ~/.local/share/voicenotes.
std::filesystem::path DefaultDataDir();
// $VOICENOTES_ASSETS, else <prefix>/share/voicenotes when the program is installed in
// <prefix>/bin, else the build tree's link to the source tree's assets.
std::filesystem::path DefaultAssetsDir();

struct AppOptions {
  std::filesystem::path dataDir;
  std::filesystem::path assetsDir;
  std::vector<std::string> prefs;  // KEY=VALUE, written before the first scene starts
  // A 16-bit PCM WAV file that plays as the microphone from the first scene on. Without it a
  // headless run has no microphone until a script's "mic FILE.wav"; the window brings its own.
  std::filesystem::path microphone = {};
  // With no service key set, start the offline recognizer as a child and dictate with it.
  bool offlineRecognizer = false;
};

// One running app: the engine with its services (data folder, preferences, speech settings,
// network, microphone) and the registered behaviours. The window and the script runner both
// drive it; tests build it on a scratch data folder.
class App {
 public:
  explicit App(const AppOptions& options);
  ~App();

  platform::Engine& engine() { return *engine_; }
  const AppOptions& options() const { return options_; }

  // Loads a scene and runs its first frame, so its start-up (and its first save) has happened.
  void Start(const std::string& scene);
  // Blocks until the notes file's writes handed over so far are on disk and logged.
  void WaitForSaves();
  // Once the saves handed over are done: why the last one failed (empty when it succeeded).
  std::string SaveFailure();
  // Why the notes file is not saved this run (it could not be loaded); empty when it is.
  std::string ReadOnlyReason();
  // Writes the notes as they stand to `file` (when the notes file cannot be written); the
  // error, or empty on success.
  std::string SaveCopyTo(const std::filesystem::path& file);
  // The exit status of a run whose script ended with `status`: a run whose last save failed
  // fails (1), saying why on `err`, and a read-only run says why it kept the file.
  int ExitStatus(int status, std::ostream& err);
  std::unique_ptr<ScriptRunner> MakeRunner(std::ostream& out);
  // Replaces the microphone (the window's, or a WAV file's for scripted runs).
  void UseMicrophone(std::shared_ptr<platform::Microphone> microphone);
  // Where shares go in a window: its share sheet, unless `[share] command` is configured (that
  // command keeps them). Without one, shares are recorded for the script command `shares`.
  void UseShareSink(std::shared_ptr<platform::ShareSink> sink);
  // Every preference key with the value it reads as now.
  nlohmann::json Prefs() const;

 private:
  void InstallAdsAndAnalytics(const platform::DataFolder& folder, const ServiceSettings& settings);

  AppOptions options_;
  // Held while the app runs, so that `notes import` refuses to write behind its back.
  std::unique_ptr<DataFolderLock> lock_;
  std::shared_ptr<OfflineRecognizer> offline_;  // outlives the engine, which may still send
  std::jthread recognizerWords_;                // writes the recognizer's words file
  // The behaviour types its scenes may name; its own, so apps and tests never share one.
  platform::BehaviourRegistry registry_;
  std::unique_ptr<platform::Engine> engine_;
  int microphonePoller_ = 0;
  std::shared_ptr<platform::DesktopActivity> activity_;
  std::shared_ptr<platform::ShareRecorder> shares_;
  std::shared_ptr<ScriptedFolderPicker> folders_ = std::make_shared<ScriptedFolderPicker>();
  bool shareCommand_ = false;
};

// Writes one KEY=VALUE preference into the engine's preference store; throws
// std::invalid_argument for an unknown key or bad value.
void ApplyPreference(platform::Engine& engine, const std::string& assignment);

}  // namespace vn
