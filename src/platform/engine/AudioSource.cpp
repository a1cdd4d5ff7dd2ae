/*
 * Counts each Play on the source and passes the clip name to the engine's AudioOutput service;
 * with no owner, engine or output the count still rises and nothing sounds.
 */
#include "platform/engine/AudioSource.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace vn::platform {

void AudioSource::Play() {
  ++playCount;
  if (Engine* engine = gameObject() ? gameObject()->engine() : nullptr) {
    if (const auto output = engine->services().Get<AudioOutput>()) output->Play(clip);
  }
}

void AudioSource::DumpState(nlohmann::json& out) const {
  out["clip"] = clip;
  out["playCount"] = playCount;
}

}  // namespace vn::platform
