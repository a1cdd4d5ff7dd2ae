/*
 * Runs speech recognition as a single live behaviour per engine: it owns the request manager and
 * the recorder, drives them from Update and passes their events on to its own listeners. A
 * finished recording goes to Recognize, which sends it whole or, if the body would be too large,
 * as several parts kept in longTakes_. Replies are matched to those parts by request index or
 * operation name, and Settle raises one answer for the take once no part is waiting. Awake has to
 * run before the rest, and OnDestroy undoes its subscriptions before it disposes the services.
 */
#include "speech/VoxClient.h"

#include <algorithm>
#include <exception>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Engine.h"
#include "platform/engine/LiveBehaviour.h"
#include "platform/engine/PendingWork.h"
#include "speech/AudioConvert.h"
#include "speech/MediaManager.h"
#include "speech/SecretMask.h"
#include "speech/SpeechSettings.h"

namespace vn {

VoxClient* VoxClient::_Instance(const platform::Engine& engine) {
  return platform::LiveBehaviour<VoxClient>::Of(engine);
}

VoxClient* VoxClient::Instance(platform::Engine& engine) {
  if (VoxClient* live = _Instance(engine)) return live;
  platform::GameObject* object = engine.CreateRoot("[Singleton]VoxClient");
  return &engine.AddBehaviour<VoxClient>(*object, "VoxClient");
}

void VoxClient::ApplySettings() {
  const auto settings = engine().services().Get<SpeechSettings>();
  // Without installed settings the members keep the values they have.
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
  // A second client removes its own object before it creates or registers anything. Update,
  // NextDue and OnDestroy make the same identity check, so the duplicate leaves the live client's
  // state alone.
  if (VoxClient* live = _Instance(engine()); live && live != this) {
    engine().Destroy(gameObject());
    return;
  }
  // Comes first, because the next line and the configuration chosen at the end read what it
  // copies.
  ApplySettings();
  if (isDontDestroyOnLoad) engine().DontDestroyOnLoad(gameObject());
  platform::LiveBehaviour<VoxClient>::Set(engine(), this);

  auto requestManager = std::make_unique<SpeechRecognitionManager>(*this, 0.1f);
  // The raw pointers stay usable because _serviceLocator takes over the objects below. The
  // recorder asks for the configuration through this pointer when it needs it, so it sees a later
  // SetConfig.
  SpeechRecognitionManager* requests = _speechRecognitionManager = requestManager.get();
  auto recorder = std::make_unique<MediaManager>(
      engine(), [requests]() -> const Config* { return requests->CurrentConfig(); });
  _mediaManager = recorder.get();
  _serviceLocator.push_back(std::move(requestManager));
  _serviceLocator.push_back(std::move(recorder));
  for (const auto& service : _serviceLocator) service->Init();

  auto subscribe = [this](auto& event, auto handler) {
    const int id = event.Subscribe(std::move(handler));
    // The undo step refers to the event inside its manager, so it must run while that manager
    // still exists.
    unsubscribe_.push_back([&event, id] { event.Unsubscribe(id); });
  };
  subscribe(_mediaManager->StartedRecordEvent, [this] { StartedRecordEventHandler(); });
  subscribe(_mediaManager->FinishedRecordEvent,
            [this](const std::shared_ptr<platform::AudioClip>& clip) {
              FinishedRecordEventHandler(clip);
            });
  // A part's reply is kept for its take, which is answered once all its parts are.
  subscribe(requests->RecognitionSuccessEvent, [this](const RecognitionResponse& r, long i) {
    LongTake* take = nullptr;
    if (Part* part = FindPart(i, &take)) {
      part->state = Part::State::Done;
      part->results = r.results;
      Settle(*take);
      return;
    }
    RecognitionSuccessEvent.Raise(r, i);
  });
  // This reply only names the operation that was started. The part remains Sent, and the name is
  // what later polls are matched by.
  subscribe(requests->LongRecognitionSuccessEvent,
            [this](const OperationLongRecognizeResponse& r, long i) {
              if (Part* part = FindPart(i)) part->operation = r.name;
            });
  // Comes just before the plain failure event. The part is left Sent here on purpose: the lookups
  // find only Sent parts, and the next handler must find the same one to settle it.
  subscribe(requests->RequestFailedEvent, [this](const FailedReply& r, long i) {
    Part* part = FindPart(i);
    if (!part && _speechRecognitionManager)
      part = FindOperationPart(_speechRecognitionManager->HandledOperation());
    if (part) {
      part->failure = r;
      return;
    }
    RequestFailedEvent.Raise(r, i);
  });
  subscribe(requests->NetworkRequestFailedEvent, [this](const std::string& m, long i) {
    LongTake* take = nullptr;
    Part* part = FindPart(i, &take);
    // A failed poll arrives under the poll's index, not the part's, so the part is found through
    // the operation being handled.
    if (!part && _speechRecognitionManager)
      part = FindOperationPart(_speechRecognitionManager->HandledOperation(), &take);
    if (part) {
      part->state = Part::State::Failed;
      part->message = m;
      part->operation.clear();
      Settle(*take);
      return;
    }
    NetworkRequestFailedEvent.Raise(m, i);
  });
  subscribe(requests->RecognizerRestartingEvent,
            [this](bool restarting) { RecognizerRestartingEvent.Raise(restarting); });
  subscribe(requests->GetOperationDataSuccessEvent, [this](const OperationResponse& r, long i) {
    // Polls of an unfinished operation are not passed on. Listeners of the client's
    // LongRecognitionSuccessEvent hear of the finished result, not of the operation's start.
    if (!r.done) return;
    LongTake* take = nullptr;
    if (Part* part = FindOperationPart(r.name, &take)) {
      part->state = Part::State::Done;
      part->results = r.response.results;
      part->operation.clear();
      Settle(*take);
      return;
    }
    LongRecognitionSuccessEvent.Raise(r, i);
  });

  // The probe holds a handle, not a bare pointer, and reports an empty text, meaning no work, if
  // the client is gone.
  if (const auto work = engine().services().Get<platform::PendingWork>())
    pendingProbe_ = work->Add([self = platform::Handle<VoxClient>(this)] {
      return self ? self->PendingWork() : std::string();
    });

  // With an index out of range the manager gets no configuration, and a later Recognize throws.
  if (currentConfigIndex >= 0 && static_cast<size_t>(currentConfigIndex) < configs.size())
    requests->SetConfig(configs[static_cast<size_t>(currentConfigIndex)]);
  else
    engine().log().Write("VoxClient: no configuration number " +
                         std::to_string(currentConfigIndex));
}

float VoxClient::NextDue() const {
  if (_Instance(engine()) != this) return platform::kNeverDue;
  // Failures collected outside Update are delivered by the next one, so it is asked for at once.
  if (!pendingFailures_.empty()) return platform::kDueNow;
  float due = platform::kNeverDue;
  for (const auto& service : _serviceLocator) due = std::min(due, service->NextDue());
  return due;
}

void VoxClient::Update() {
  if (_Instance(engine()) != this) return;
  // The list is taken out before raising. A listener that starts another take which fails adds to
  // the emptied member, not to the list being walked, and that failure waits for the next Update.
  auto failures = std::move(pendingFailures_);
  pendingFailures_.clear();
  for (const auto& [message, index] : failures) {
    RequestFailedEvent.Raise(FailedReply{0, {}, message}, index);
    NetworkRequestFailedEvent.Raise(message, index);
  }
  for (const auto& service : _serviceLocator) service->Update();
}

void VoxClient::Unsubscribe() {
  for (const auto& undo : unsubscribe_) undo();
  unsubscribe_.clear();
}

// Describes unfinished work, or returns an empty text if there is none. One pending failure, two
// queued requests, one held take and one operation not yet DONE give "speech: 4 request(s), 1
// long-running recognition(s)".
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
  if (_Instance(engine()) != this) return;
  if (const auto work = engine().services().Get<platform::PendingWork>(); work && pendingProbe_)
    work->Remove(pendingProbe_);
  pendingProbe_ = 0;
  // Before Dispose, so that nothing a service raises while closing reaches this client's handlers.
  Unsubscribe();
  for (const auto& service : _serviceLocator) service->Dispose();
  platform::LiveBehaviour<VoxClient>::Release(engine(), this);
}

void VoxClient::StartRecord(bool isEnabledVoiceDetection) {
  if (!_mediaManager) return;
  // Also read when the recording ends: with detection on, the finished clip is announced but not
  // sent from here.
  _mediaManager->IsEnabledVoiceDetection = isEnabledVoiceDetection;
  _mediaManager->StartRecord();
}

void VoxClient::StopRecord() {
  if (_mediaManager) _mediaManager->StopRecord();
}

void VoxClient::SetLanguage(LanguageCode language) {
  if (currentConfigIndex >= 0 && static_cast<size_t>(currentConfigIndex) < configs.size())
    configs[static_cast<size_t>(currentConfigIndex)].defaultLanguage = language;
  // The manager works on its own copy of the configuration, so changing the list above alone would
  // leave the next recording in the old language.
  if (_speechRecognitionManager)
    if (Config* config = _speechRecognitionManager->CurrentConfig())
      config->defaultLanguage = language;
}

long VoxClient::Recognize(platform::AudioClip* clip, const Contexts* contexts,
                          LanguageCode language) {
  if (!_speechRecognitionManager)
    throw std::runtime_error("Config isn't seted! Use SetConfig method!");
  long index = 0;
  const Config* config = _speechRecognitionManager->CurrentConfig();
  // Whatever the manager refuses, it refuses for the whole clip.
  if (clip && config && serviceUnavailable.empty() &&
      (config->recognitionType == GoogleNetworkType::SPEECH_RECOGNIZE ||
       config->recognitionType == GoogleNetworkType::SPEECH_LONGRECOGNIZE))
    index = RecognizeInParts(*clip, contexts, language);
  else
    index = _speechRecognitionManager->Recognize(clip, contexts, language);
  // Reached only if sending did not throw. For a take in parts, the index is the one the whole
  // take will be answered under.
  RequestSentEvent.Raise(clip, index);
  return index;
}

// Sends a clip whole if its body fits, otherwise in parts. A clip already held in longTakes_,
// known by its address and frame count, has only its failed parts sent.
long VoxClient::RecognizeInParts(platform::AudioClip& clip, const Contexts* contexts,
                                 LanguageCode language) {
  // A take sent again after some of its parts failed: only those go.
  for (LongTake& take : longTakes_)
    if (take.clip == &clip && take.frames == clip.samples())
      return SendParts(take, contexts, language);
  // Any other take replaces one whose parts failed; one still waiting keeps on.
  std::erase_if(longTakes_, [](const LongTake& take) {
    return std::ranges::none_of(take.parts,
                                [](const Part& p) { return p.state == Part::State::Sent; });
  });
  const Config& config = *_speechRecognitionManager->CurrentConfig();
  // The body built for a clip of no frames, less that clip's own audio content, gives the size of
  // the JSON around the audio for these very hints and settings.
  const auto empty = platform::AudioClip::Create({}, 0, clip.channels(), clip.frequency());
  const std::size_t overhead =
      SpeechRecognitionManager::BuildRequestBody(*empty, config, contexts, language,
                                                 automaticPunctuation, spokenPunctuation)
          .size() -
      AudioConvert::ContentSize(*empty);
  if (overhead + AudioConvert::ContentSize(clip) <= maxRequestBytes)
    return _speechRecognitionManager->Recognize(&clip, contexts, language);
  LongTake take{&clip, clip.samples(), 0, {}};
  // For example, a ten-minute mono clip at 16 kHz has 9.6 million frames; if a part may hold 3.9
  // million, it becomes three parts.
  for (const TakePart range :
       SplitAtPauses(clip, MaxPartFrames(maxRequestBytes, overhead, clip.channels()))) {
    // Not sent yet: it goes as a failed part goes again.
    Part& part = take.parts.emplace_back();
    part.clip = vn::PartOf(clip, range);
    part.state = Part::State::Failed;
  }
  const long index = SendParts(take, contexts, language);
  // Stored after sending, so if the first part is refused with an exception no take is left
  // behind.
  longTakes_.push_back(std::move(take));
  return index;
}

// Sends the parts marked Failed, which includes new ones; Done parts keep their results and Sent
// ones go on waiting. The take's index becomes that of the first part sent in this call. If parts
// 7, 8 and 9 went out and 8 failed, sending again may give it index 10, and the take is then
// answered as 10. With nothing to send, the old index is returned.
long VoxClient::SendParts(LongTake& take, const Contexts* contexts, LanguageCode language) {
  bool first = true;
  for (Part& part : take.parts) {
    if (part.state != Part::State::Failed) continue;
    // The first throws as a whole take would; the rest are sent the same way.
    part.request = _speechRecognitionManager->Recognize(part.clip.get(), contexts, language);
    part.state = Part::State::Sent;
    // Follows the manager's rule that audio over 60 seconds goes as a long-running recognition
    // even if the plain type is configured: at 16 kHz, more than 960,000 frames. Settle uses the
    // flag to choose the event.
    part.longRunning = static_cast<double>(part.clip->samples()) >
                           SpeechRecognitionManager::kSyncLimitSeconds * part.clip->frequency() ||
                       _speechRecognitionManager->CurrentConfig()->recognitionType ==
                           GoogleNetworkType::SPEECH_LONGRECOGNIZE;
    if (first) take.index = part.request;
    first = false;
  }
  return take.index;
}

// Searches Sent parts only, so a reply for a part already settled finds nothing. The returned
// pointers hold until longTakes_ or the take's parts are changed.
template <class Matches>
VoxClient::Part* VoxClient::FindSentPart(const Matches& matches, LongTake** owner) {
  for (LongTake& take : longTakes_)
    for (Part& part : take.parts)
      if (part.state == Part::State::Sent && matches(part)) {
        if (owner) *owner = &take;
        return &part;
      }
  return nullptr;
}

VoxClient::Part* VoxClient::FindPart(long request, LongTake** owner) {
  return FindSentPart([request](const Part& part) { return part.request == request; }, owner);
}

VoxClient::Part* VoxClient::FindOperationPart(const std::string& name, LongTake** owner) {
  // A part without an operation has an empty name too, and would match wrongly.
  if (name.empty()) return nullptr;
  return FindSentPart([&name](const Part& part) { return part.operation == name; }, owner);
}

// Called after each change of a part's state; it answers the take once none of its parts is Sent.
// The take may be erased here, so callers must not touch it or its parts afterwards.
void VoxClient::Settle(LongTake& take) {
  // A part that came back needs its audio no more; its results are kept.
  for (Part& part : take.parts)
    if (part.state == Part::State::Done) part.clip.reset();
  if (std::ranges::any_of(take.parts, [](const Part& p) { return p.state == Part::State::Sent; }))
    return;
  const long index = take.index;
  // The first failed part in the take's order speaks for all of them, so listeners get one failure
  // however many parts failed.
  const auto failed = std::ranges::find_if(
      take.parts, [](const Part& p) { return p.state == Part::State::Failed; });
  if (failed != take.parts.end()) {
    // Kept with the audio of the failed parts, for the take to be sent again.
    const FailedReply reply = failed->failure;
    const std::string message = failed->message;
    // Raised from copies, because a listener may send the take again at once, which changes the
    // take and its parts.
    RequestFailedEvent.Raise(reply, index);
    NetworkRequestFailedEvent.Raise(message, index);
    return;
  }
  // The parts' results follow one another as a take's consecutive stretches do.
  std::vector<SpeechRecognitionResult> results;
  bool longRunning = false;
  // Goes by position in the take, not by the order in which replies came, and moves the results
  // out before the take is erased.
  for (Part& part : take.parts) {
    longRunning |= part.longRunning;
    for (auto& result : part.results) results.push_back(std::move(result));
  }
  // Erased before the answer is raised, so a listener that sends the same clip again starts a new
  // take. From here on only the local copies may be used.
  std::erase_if(longTakes_, [&take](const LongTake& t) { return &t == &take; });
  // One long-running part is enough to answer the whole take as a finished operation. Parts of 70
  // and 20 seconds raise the long event once, with the results of both.
  if (longRunning) {
    OperationResponse operation;
    operation.done = true;
    operation.response.results = std::move(results);
    LongRecognitionSuccessEvent.Raise(operation, index);
  } else {
    RecognitionSuccessEvent.Raise(RecognitionResponse{std::move(results)}, index);
  }
}

void VoxClient::StartedRecordEventHandler() {
  StartedRecordEvent.Raise();
}

void VoxClient::FinishedRecordEventHandler(const std::shared_ptr<platform::AudioClip>& clip) {
  FinishedRecordEvent.Raise(clip);
  if (_mediaManager->IsEnabledVoiceDetection) return;
  const Config* config = _speechRecognitionManager->CurrentConfig();
  // The fallback only fills the argument: without a configuration Recognize throws, and the catch
  // below reports it.
  const LanguageCode language = config ? config->defaultLanguage : LanguageCode::en_GB;
  try {
    Recognize(clip.get(), _currentSpeechContexts ? &*_currentSpeechContexts : nullptr, language);
  } catch (const std::exception& e) {
    // The caller here is a tap handler of the recording window: the failure reaches it as an
    // event, not as an exception through the screen code.
    const std::string message = MaskSecret(e.what(), apiKey);
    engine().log().Write(message);
    // The index -1 stands for a take that never became a request. Update raises the failure later,
    // outside the recorder's event.
    pendingFailures_.emplace_back(message, -1);
  }
}

}  // namespace vn
