#include "app/RecognizeCommand.h"

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioResample.h"
#include "platform/audio/NoMicrophone.h"
#include "platform/audio/WavFile.h"
#include "platform/engine/Engine.h"
#include "platform/net/HttpClient.h"
#include "platform/net/PrintableText.h"
#include "speech/FailedReply.h"
#include "speech/Register.h"
#include "speech/SecretMask.h"
#include "speech/SpeechRecognitionManager.h"
#include "speech/VoxClient.h"

namespace vn {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr std::size_t kLongest = 1024;

// Prints every transcript; false when there is none with words (silence, noise).
bool PrintTranscripts(const std::vector<SpeechRecognitionResult>& results, std::ostream& out) {
  // Becomes true with the first transcript that is not empty and stays so; empty ones still print
  // a blank line.
  bool words = false;
  for (const SpeechRecognitionResult& result : results)
    for (const SpeechRecognitionAlternative& alternative : result.alternatives) {
      out << alternative.transcript << '\n';
      words = words || !alternative.transcript.empty();
    }
  return words;
}

}  // namespace

int RunRecognizeCommand(const std::filesystem::path& wav, const std::string& languageCode,
                        const SpeechSettings& settings, std::ostream& out, std::ostream& err) {
  std::optional<LanguageCode> language;
  // Checked before the file is read, so a wrong code returns 2 even when the file is unreadable
  // too.
  if (!languageCode.empty()) {
    language = ParseLanguageCode(languageCode);
    if (!language) {
      err << "unknown language code \"" << languageCode << "\"\n";
      return 2;
    }
  }

  platform::WavAudio audio;
  try {
    audio = platform::ReadWavMono(wav);
  } catch (const platform::WavError& e) {
    err << e.what() << '\n';
    return 1;
  }

  // Declared before the engine, which gets its address, so that it is destroyed after the engine.
  platform::BehaviourRegistry registry;
  RegisterSpeechBehaviours(registry);
  platform::Engine engine({{}, &registry});
  engine.services().Set<SpeechSettings>(std::make_shared<SpeechSettings>(settings));
  engine.services().Set<platform::Microphone>(std::make_shared<platform::NoMicrophone>());
  platform::HttpClientOptions http;
  http.caBundle = settings.caFile;
  platform::InstallHttpClient(engine, std::make_shared<platform::HttpClient>(std::move(http)));
  platform::GameObject* root = engine.CreateRoot("VoxClient");
  auto& client = engine.AddBehaviour<VoxClient>(*root, "VoxClient");
  if (language) client.SetLanguage(*language);

  const SpeechRecognitionManager* requests = client._speechRecognitionManager;
  const Config* config = requests->CurrentConfig();
  // Without a configuration the recording keeps its own rate.
  const int rate = config ? config->sampleRate : audio.sampleRate;
  const std::vector<float> samples = platform::Resample(audio.samples, audio.sampleRate, rate);
  auto clip =
      platform::AudioClip::Create("RecordedVoice", static_cast<int>(samples.size()), 1, rate);
  clip->SetData(samples, 0);

  bool finished = false;
  int exitCode = 0;
  // Shared by the short and the long recognition, whose replies keep their results in different
  // places.
  auto answered = [&](const std::vector<SpeechRecognitionResult>& results) {
    if (!PrintTranscripts(results, out)) {
      err << "No speech was recognised in " << platform::PrintableText(wav.string(), kLongest)
          << ".\n";
      exitCode = 1;
    }
    finished = true;
  };
  client.RecognitionSuccessEvent.Subscribe(
      [&](const RecognitionResponse& reply, long) { answered(reply.results); });
  client.LongRecognitionSuccessEvent.Subscribe(
      [&](const OperationResponse& reply, long) { answered(reply.response.results); });
  // The failure's status and transport error come just before its message.
  std::optional<FailedReply> failed;
  client.RequestFailedEvent.Subscribe([&](const FailedReply& reply, long) { failed = reply; });
  client.NetworkRequestFailedEvent.Subscribe([&](const std::string& message, long) {
    std::string text;
    // Uses the bare message when no details came before it, else the transport error, else the
    // status and body. The key is masked first, on the raw text, because a key that PrintableText
    // had altered might no longer match.
    if (!failed)
      text = platform::PrintableText(MaskSecret(message, settings.apiKey), kLongest);
    else if (failed->error.empty())
      text = DescribeFailedReply(failed->status, MaskSecret(failed->body, settings.apiKey));
    else
      text = platform::PrintableText(MaskSecret(failed->error, settings.apiKey), kLongest);
    // Cleared so that a later failure without details of its own does not show these.
    failed.reset();
    err << text << '\n';
    exitCode = 1;
    finished = true;
  });

  // An exception here returns at once; the loop below would otherwise wait for an event that may
  // never come.
  try {
    const Config* current = requests->CurrentConfig();
    client.Recognize(clip.get(), nullptr, current ? current->defaultLanguage : LanguageCode::en_GB);
  } catch (const std::exception& e) {
    err << MaskSecret(e.what(), settings.apiKey) << '\n';
    return 1;
  }

  // Frames follow the clock, so the client's polling delays are real seconds.
  auto next = std::chrono::steady_clock::now();
  // Has no time limit of its own: it ends only when a handler sets `finished`. Adding to `next`
  // instead of to the current time holds the average at about 60 frames a second, since after a
  // slow frame sleep_until returns at once until the clock is caught up.
  while (!finished) {
    engine.RunFrame(kFrame);
    next += std::chrono::microseconds(16'667);
    std::this_thread::sleep_until(next);
  }
  return exitCode;
}

}  // namespace vn
