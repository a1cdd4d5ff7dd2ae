/*
 * Sends recorded clips for recognition and reports the outcome through events. Recognize builds
 * the body and queues it; the reply comes back in NetworkResponseEventHandler, at once as a
 * transcript or as the name of an operation that CheckOperations then polls until it is done. With
 * a local recognizer each request is also kept as a take, so that it can be sent again under its
 * old index when the recognizer has been replaced. A take waits in held_ while the recognizer is
 * away or its fate is unclear. Init must run before the other steps, since it creates the request
 * queue.
 */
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

// A success status around the service's error object is still its error.
bool CarriesError(const std::string& body) {
  // The text search spares replies without the word a second parse. A transcript may hold the word
  // too, so a hit is confirmed by parsing.
  if (!Contains(body, "\"error\"")) return false;
  try {
    return !ParseOperationResponse(body).error.is_null();
  } catch (const ReplyFormatError&) {
    return false;
  }
}

// How long a broken transfer to the offline recognizer waits to learn whether it died.
constexpr auto kVerdictWait = std::chrono::milliseconds(300);

}  // namespace

SpeechRecognitionManager::SpeechRecognitionManager(VoxClient& client, float checkOperationDelay)
    : _checkOperationDelay(checkOperationDelay), client_(client) {}

// Creates a new request queue and forgets the operations of an earlier run. A recognizer that
// already runs is adopted here with its generation, address and key, so the first request can go
// straight to it.
void SpeechRecognitionManager::Init() {
  OperationNames.clear();
  _networking = std::make_unique<Networking>(client_.engine(), client_.requestTimeout,
                                             [this] { return CurrentConfig(); });
  _networking->NetworkResponseEvent.Subscribe(
      [this](const NetworkResponse& r) { NetworkResponseEventHandler(r); });
  local_ = client_.engine().services().Get<LocalRecognizer>();
  if (local_ && local_->state() == LocalRecognizer::State::Running) {
    localGeneration_ = local_->generation();
    client_.serviceAddress = local_->baseUrl();
    client_.apiKey = local_->key();
  }
}

float SpeechRecognitionManager::NextDue() const {
  // Transfers, operations being polled and takes held for the recognizer are stepped every
  // frame; a recognizer whose state changed is followed in the next one.
  if ((_networking && !_networking->_networkRequests.empty()) || !held_.empty() ||
      (local_ && local_->state() != localState_))
    return platform::kDueNow;
  std::lock_guard lock(_lock);
  return OperationNames.empty() ? platform::kNeverDue : platform::kDueNow;
}

// The order matters: the address and key are brought up to date before anything is sent, and
// replies are handled before polling, so an operation named in this frame can be polled in the
// same one.
void SpeechRecognitionManager::Update() {
  FollowRecognizer();
  if (_networking) _networking->Update();
  CheckOperations();
}

void SpeechRecognitionManager::Dispose() {
  if (_networking) _networking->Dispose();
  held_.clear();
  takes_.clear();
  operationTakes_.clear();
  polls_.clear();
}

// Trailing slashes are dropped because each path brings its own. With isUseApiKeyFromSettings off
// the key parameter stays in the address but is empty.
std::string SpeechRecognitionManager::Address(const std::string& path) const {
  std::string base = client_.serviceAddress;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + path + "?key=" +
         (client_.isUseApiKeyFromSettings ? platform::HttpClient::Escape(client_.apiKey) : "");
}

std::string SpeechRecognitionManager::BuildRequestBody(
    platform::AudioClip& clip, const Config& config, const Contexts* contexts,
    LanguageCode language, bool automaticPunctuation, bool spokenPunctuation) {
  RecognitionRequest request;
  RecognitionConfig& c = request.config;
  c.encoding = std::string(ToString(config.audioEncoding));
  c.sampleRateHertz = config.sampleRate;
  c.languageCode = LanguageTag(language);
  c.maxAlternatives = config.maxAlternatives;
  c.profanityFilter = config.isEnabledProfanityFilter;
  c.enableWordTimeOffsets = config.isEnabledWordTimeOffsets;
  c.enableAutomaticPunctuation = automaticPunctuation;
  c.enableSpokenPunctuation = spokenPunctuation;
  // Each inner list of phrases becomes a speech context of its own.
  if (contexts)
    for (const auto& phrases : *contexts) c.speechContexts.push_back(SpeechContext{phrases});
  // An encoding that does not convert throws from inside, before the body is returned.
  return ToJson(request, AudioConvert::ContentSize(clip),
                [&](std::string& out) { AudioConvert::AppendContent(clip, config, out); });
}

// Returns the index under which the events will report the outcome. Bad preconditions throw before
// anything is queued, so no event follows them.
long SpeechRecognitionManager::Recognize(platform::AudioClip* clip, const Contexts* contexts,
                                         LanguageCode language) {
  const Config* config = CurrentConfig();
  if (!config) throw std::runtime_error("Config isn't seted! Use SetConfig method!");
  if (!clip) throw std::runtime_error("AudioClip isn't seted!");
  if (!client_.serviceUnavailable.empty()) throw std::runtime_error(client_.serviceUnavailable);
  GoogleNetworkType type = config->recognitionType;
  if (type != GoogleNetworkType::SPEECH_RECOGNIZE &&
      type != GoogleNetworkType::SPEECH_LONGRECOGNIZE)
    throw std::runtime_error(std::string(ToString(type)) + " doesn't supported!");
  // Compares sample counts: at 16000 Hz each second of the limit allows 16000 samples. A clip
  // exactly at the limit keeps the configured type, a longer one is always sent as a long-running
  // request.
  if (static_cast<double>(clip->samples()) > kSyncLimitSeconds * clip->frequency())
    type = GoogleNetworkType::SPEECH_LONGRECOGNIZE;
  const std::string path = type == GoogleNetworkType::SPEECH_RECOGNIZE
                               ? "/v1/speech:recognize"
                               : "/v1/speech:longrunningrecognize";
  std::string body = BuildRequestBody(*clip, *config, contexts, language,
                                      client_.automaticPunctuation, client_.spokenPunctuation);
  // Without a local recognizer no take is kept, so a failed transfer is reported at once and not
  // repeated here.
  if (!local_) return _networking->SendRequest(Address(path), std::move(body), type);

  if (local_->state() == LocalRecognizer::State::Stopped) local_->Restart();
  // Generation 0 marks a take that has not been sent to any recognizer yet.
  Take take{path, std::move(body), type, 0, false};
  // The address and key in use belong to localGeneration_. If the recognizer has changed since the
  // last Update they are out of date, and the take must wait for FollowRecognizer.
  if (localState_ == LocalRecognizer::State::Running &&
      local_->state() == LocalRecognizer::State::Running &&
      local_->generation() == localGeneration_) {
    take.generation = localGeneration_;
    // The body is copied here, since the take needs its own for a possible second sending.
    const long index = _networking->SendRequest(Address(path), take.body, type);
    takes_.emplace(index, std::move(take));
    return index;
  }
  // Not there now: the take goes once the recognizer listens again.
  const long index = _networking->NewIndex();
  takes_.emplace(index, std::move(take));
  // The latest possible time means no deadline: this take is waiting for a recognizer, not for a
  // verdict on a failure.
  held_.push_back({index, {}, Clock::time_point::max()});
  return index;
}

void SpeechRecognitionManager::Log(const std::string& line) const {
  client_.engine().log().Write(MaskSecret(line, client_.apiKey));
}

// Logs the failure and raises both failure events. The secret is masked before the reason is
// worked out, so the log line is built from masked text.
void SpeechRecognitionManager::Fail(const FailedReply& reply, const std::string& message,
                                    long index) {
  const FailedReply masked{reply.status, MaskSecret(reply.body, client_.apiKey),
                           MaskSecret(reply.error, client_.apiKey)};
  client_.engine().log().Warn("recognition request " + std::to_string(index) +
                              " failed: " + FailureReason(masked));
  RequestFailedEvent.Raise(masked, index);
  NetworkRequestFailedEvent.Raise(message, index);
}

void SpeechRecognitionManager::FailWith(const NetworkResponse& r) {
  Fail(FailedReply{r.status, r.response, r.error}, r.response, r.netPacketIndex);
}

void SpeechRecognitionManager::ForgetTake(long index) {
  takes_.erase(index);
}

// `name` must not refer to the key inside OperationNames: the first erase would destroy it before
// the second one reads it.
void SpeechRecognitionManager::ForgetOperation(const std::string& name) {
  {
    std::lock_guard lock(_lock);
    OperationNames.erase(name);
  }
  operationTakes_.erase(name);
}

// Compares the recognizer with what was last seen of it. A new generation means a new address and
// key, which must be taken over before SendHeld, at the end, sends anything.
void SpeechRecognitionManager::FollowRecognizer() {
  if (!local_) return;
  const LocalRecognizer::State state = local_->state();
  if (state == LocalRecognizer::State::Running && local_->generation() != localGeneration_) {
    localGeneration_ = local_->generation();
    client_.serviceAddress = local_->baseUrl();
    client_.apiKey = local_->key();
    // Operations the earlier recognizer was working on went with it: their takes go again.
    std::vector<std::pair<std::string, long>> lost;
    // The names are copied out first because ForgetOperation erases from the map this loop walks.
    for (const auto& [name, index] : operationTakes_)
      if (auto t = takes_.find(index);
          t != takes_.end() && t->second.generation != localGeneration_)
        lost.emplace_back(name, index);
    for (const auto& [name, index] : lost) {
      ForgetOperation(name);
      // The deadline plays no part while the recognizer runs: the take's generation is an old one,
      // so SendHeld below sends it first.
      held_.push_back({index, {}, Clock::now()});
    }
  }
  if (state != localState_) {
    const LocalRecognizer::State was = localState_;
    // Stored before the events, so a handler that calls Recognize meets the new state. Only
    // entering or leaving Restarting is announced; going from Running to Stopped raises neither.
    localState_ = state;
    if (state == LocalRecognizer::State::Restarting)
      RecognizerRestartingEvent.Raise(true);
    else if (was == LocalRecognizer::State::Restarting)
      RecognizerRestartingEvent.Raise(false);
  }
  SendHeld();
}

// Decides for each held take whether it is sent, failed or kept waiting. While the recognizer is
// restarting neither outcome applies and the take stays, even past its deadline.
void SpeechRecognitionManager::SendHeld() {
  const auto now = Clock::now();
  // The list is moved out because Fail raises events, and a handler may call Recognize, which adds
  // to held_. Such additions stay for the next round.
  std::vector<Held> held = std::move(held_);
  held_.clear();
  for (Held& h : held) {
    const auto t = takes_.find(h.index);
    if (t == takes_.end()) continue;
    Take& take = t->second;
    if (localState_ == LocalRecognizer::State::Running && take.generation != localGeneration_) {
      // A take held from the start has generation 0 and keeps its second chance. One sent to
      // generation 1 and now going to 2 is marked resent, and Hold won't take it back.
      take.resent = take.generation != 0;
      take.generation = localGeneration_;
      _networking->SendRequest(h.index, Address(take.path), take.body, take.type);
    } else if (localState_ == LocalRecognizer::State::Stopped) {
      // Copied before ForgetTake, after which `take` refers to nothing.
      const std::string why = local_->failure();
      ForgetTake(h.index);
      Fail(FailedReply{0, {}, why}, why, h.index);
    } else if (localState_ == LocalRecognizer::State::Running && now >= h.verdictBy) {
      // The recognizer never went away: the transfer failed on its own.
      ForgetTake(h.index);
      FailWith(h.failure);
    } else {
      // Asks for another look at the recognizer while the deadline runs.
      if (localState_ == LocalRecognizer::State::Running) local_->Check();
      held_.push_back(std::move(h));
    }
  }
}

// Returns true when the failure is kept back for now, in which case the caller must not report it.
// Only a transfer that got no HTTP reply qualifies; an error status is an answer and is reported.
bool SpeechRecognitionManager::Hold(const NetworkResponse& r, const std::string& operation) {
  if (!local_ || r.status != 0 || r.error.empty()) return false;
  long index = r.netPacketIndex;
  // A poll has an index of its own, so the take is found through the operation it asked about.
  if (r.recognitionType == GoogleNetworkType::GET_OPERATION) {
    const auto o = operationTakes_.find(operation);
    if (o == operationTakes_.end()) return false;
    index = o->second;
  }
  const auto t = takes_.find(index);
  if (t == takes_.end() || t->second.resent) return false;
  // Stops the polling; a second sending brings a new operation name.
  if (!operation.empty()) ForgetOperation(operation);
  // The transfer may have broken as the child died: the verdict waits until the child is seen.
  local_->Check();
  // The response is kept with the take so that the original failure can be reported if the
  // recognizer turns out to be alive.
  held_.push_back({index, r, Clock::now() + kVerdictWait});
  return true;
}

// Sorts a finished exchange by its type. A success raises its event and returns; every break leads
// to FailWith at the end.
void SpeechRecognitionManager::NetworkResponseEventHandler(const NetworkResponse& r) {
  if (client_.isFullDebugLogIfError) Log(r.error + "\n" + r.response);
  const long index = r.netPacketIndex;
  std::string operation;
  if (r.recognitionType == GoogleNetworkType::GET_OPERATION)
    if (const auto p = polls_.find(index); p != polls_.end()) {
      // The poll is over whatever its outcome, so its entry goes now; the copied name serves the
      // rest of the handler.
      operation = p->second;
      polls_.erase(p);
    }
  // Named only while this reply is handled: a failure raised later belongs to no poll.
  struct Handling {
    std::string& name;
    ~Handling() { name.clear(); }
  } handling{handledOperation_ = operation};
  // Must come before the switch, which would forget the take that a second sending needs.
  if (Hold(r, operation)) return;
  auto unreadable = [&](const ReplyFormatError& e) {
    Log("can't read the reply to request " + std::to_string(index) + ": " + e.what());
  };
  switch (r.recognitionType) {
    case GoogleNetworkType::SPEECH_RECOGNIZE:
      // A short request ends with this reply, good or bad, so its take is no longer needed.
      ForgetTake(index);
      // Any JSON object the service sent as a success is one; without results it is the
      // no-words case (silence, noise).
      if (Replied(r)) {
        try {
          const RecognitionResponse reply = ParseRecognitionResponse(r.response);
          if (!CarriesError(r.response)) {
            RecognitionSuccessEvent.Raise(reply, index);
            return;
          }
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
              // This state makes CheckOperations poll the operation at its next round.
              OperationNames[reply.name] = NetworkRequestStatus::WAITING_FOR_SEND;
            }
            // The take outlives this reply: if the recognizer is replaced before the operation is
            // done, the audio has to be sent again.
            if (takes_.contains(index)) operationTakes_[reply.name] = index;
            LongRecognitionSuccessEvent.Raise(reply, index);
            return;
          }
        } catch (const ReplyFormatError& e) {
          unreadable(e);
        }
      }
      // Reached only when no operation was started, so there is nothing left to wait for.
      ForgetTake(index);
      break;
    case GoogleNetworkType::GET_OPERATION:
      if (Replied(r) && Contains(r.response, "name")) {
        try {
          const OperationResponse reply = ParseOperationResponse(r.response);
          {
            std::lock_guard lock(_lock);
            // Looked up with find, so a reply about an operation already forgotten doesn't bring
            // it back.
            auto it = OperationNames.find(reply.name);
            if (it != OperationNames.end())
              it->second =
                  reply.done ? NetworkRequestStatus::DONE : NetworkRequestStatus::WAITING_FOR_SEND;
          }
          if (reply.done)
            if (const auto o = operationTakes_.find(reply.name); o != operationTakes_.end()) {
              ForgetTake(o->second);
              operationTakes_.erase(o);
            }
          // A finished operation that carries an error has no transcript to offer.
          if (reply.done && !reply.error.is_null()) break;
          // Raised for unfinished operations too, so subscribers must look at `done` before using
          // the results.
          GetOperationDataSuccessEvent.Raise(reply, index);
          return;
        } catch (const ReplyFormatError& e) {
          unreadable(e);
        }
      }
      // A poll that failed ends its operation: nothing would poll it again, and a wait for it
      // would never end.
      if (!operation.empty()) {
        {
          std::lock_guard lock(_lock);
          if (auto it = OperationNames.find(operation); it != OperationNames.end())
            it->second = NetworkRequestStatus::DONE;
        }
        if (const auto o = operationTakes_.find(operation); o != operationTakes_.end()) {
          ForgetTake(o->second);
          operationTakes_.erase(o);
        }
      }
      break;
  }
  // For a poll this reports the poll's index; handledOperation_ still holds the operation's name
  // while the event runs.
  FailWith(r);
}

// Polls the waiting operations once per delay. With a delay of 1 s and frames of 0.25 s the timer
// goes 0.75, 0.5, 0.25, 0, and the fifth call polls again. It stands still while there are no
// operations.
void SpeechRecognitionManager::CheckOperations() {
  std::lock_guard lock(_lock);
  if (OperationNames.empty()) return;
  if (_checkOperationTimer <= 0.0f) {
    for (auto& [name, status] : OperationNames) {
      // An operation whose poll is still under way is passed over, so each has at most one poll at
      // a time.
      if (status != NetworkRequestStatus::WAITING_FOR_SEND) continue;
      // Sending only queues the request. Its reply is handled later from Networking::Update, when
      // this lock is no longer held.
      const long index = _networking->SendRequest(
          Address("/v1/operations/" + platform::HttpClient::EscapePath(name)), {},
          GoogleNetworkType::GET_OPERATION);
      polls_[index] = name;
      status = NetworkRequestStatus::WAITING_FOR_REQUEST;
    }
    _checkOperationTimer = _checkOperationDelay;
  }
  _checkOperationTimer -= client_.engine().time().deltaTime;
}

}  // namespace vn
