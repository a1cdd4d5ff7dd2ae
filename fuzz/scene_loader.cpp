// libFuzzer target: any bytes given as a scene file either build a scene of the app's own
// behaviours or fail with an exception; nothing crashes, recurses without bound or leaks.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vn::platform::BehaviourRegistry registry = [] {
    vn::platform::BehaviourRegistry r;
    vn::RegisterAllBehaviours(r);
    return r;
  }();
  vn::platform::Engine engine(vn::platform::EngineOptions{{}, &registry});
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto scene = vn::platform::BuildScene(engine, vn::platform::ParseSceneText(text, "fuzz"));
  } catch (const std::exception&) {
  }
  return 0;
}
