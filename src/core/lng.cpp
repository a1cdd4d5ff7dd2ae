#include "core/lng.h"

#include "core/start.h"
#include "platform/engine/Engine.h"
#include "screen/UI.h"

namespace vn {

lng::lng() {
  for (std::string_view name : LanguageDisplayNames()) LanguageTR.emplace_back(name);
}

void lng::Start() {
  L = Lang();
  FillLanguageTable(L);
  if (engine().scenes().activeSceneName() == "start") {
    if (auto* controller = engine().FindObjectOfType<start>()) controller->onStart();
    return;
  }
  ui = engine().FindObjectOfType<UI>();
  if (ui) ui->onStart();
}

}  // namespace vn
