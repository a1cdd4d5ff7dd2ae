#include "core/lng.h"

#include "core/SceneController.h"
#include "platform/engine/Engine.h"

namespace vn {

lng::lng() {
  for (std::string_view name : LanguageDisplayNames()) LanguageTR.emplace_back(name);
}

void lng::Start() {
  L = Lang();
  FillLanguageTable(L);
  SceneController* controller = nullptr;
  engine().ForEachObject([&controller](platform::GameObject& o) {
    controller = o.GetComponent<SceneController>();
    return controller == nullptr;
  });
  ui = dynamic_cast<platform::Behaviour*>(controller);
  if (controller) controller->onStart();
}

}  // namespace vn
