// libFuzzer target: any bytes given as a script run through the script runner on a small scene
// of every control kind; a run ends with 0, 1 or 2 and never crashes, overflows a number or
// hangs (numbers are bounded).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/ScriptRunner.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"

namespace {

vn::platform::Engine& SmallScene() {
  static vn::platform::BehaviourRegistry registry;
  static vn::platform::Engine engine(vn::platform::EngineOptions{{}, &registry});
  static const bool built = [] {
    engine.scenes().LoadScene(vn::platform::BuildScene(engine, nlohmann::json::parse(R"({
      "name": "fuzz",
      "objects": [{"name": "Canvas", "children": [
        {"name": "Btn", "button": {}, "text": {"text": "tap me"}},
        {"name": "Field", "inputField": {"text": "x"}},
        {"name": "Drop", "dropdown": {"options": ["a", "b", "c"]}},
        {"name": "View", "scroll": {}, "children": [{"name": "Row", "text": {}}]},
        {"name": "Hidden", "active": false, "children": [{"name": "Inner"}]}
      ]}]
    })")));
    return true;
  }();
  (void)built;
  return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ostringstream out, err;
  vn::ScriptRunner runner(SmallScene(), out);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const int code = runner.Run(in, err);
  if (code != 0 && code != 2) std::abort();
  return 0;
}
