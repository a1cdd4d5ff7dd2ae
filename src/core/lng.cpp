#include "core/lng.h"

#include <memory>

#include "core/Global.h"
#include "core/SceneController.h"
#include "platform/android/ShareLabels.h"
#include "platform/engine/Engine.h"

namespace vn {

namespace {

// The share sheet's texts from the string table, in the interface language of each share.
class TableShareLabels : public platform::ShareLabelSource {
 public:
  explicit TableShareLabels(const platform::Engine& engine) : engine_(engine) {}

  platform::ShareLabels Labels() const override {
    const int language = Global(engine_).LANGUAGE();
    const Lang& table = FilledLanguageTable();
    auto text = [&](int item) { return table.w(language, 2, item); };
    platform::ShareLabels labels;
    labels.title = text(own_label::kShare);
    labels.copy = text(own_label::kCopy);
    labels.saveAsText = text(own_label::kSaveAsText);
    labels.email = text(own_label::kEmail);
    labels.close = text(11);
    labels.saveDialogTitle = text(own_label::kSaveDialogTitle);
    labels.textFiles = text(own_label::kTextFiles);
    labels.couldNotSave = text(own_label::kCouldNotSave);
    labels.noMailProgram = text(own_label::kNoMailProgram);
    labels.rightToLeft = IsRightToLeft(language);
    return labels;
  }

 private:
  const platform::Engine& engine_;
};

}  // namespace

lng::lng() {
  for (std::string_view name : LanguageDisplayNames()) LanguageTR.emplace_back(name);
}

void lng::Start() {
  L = Lang();
  FillLanguageTable(L);
  if (!engine().services().Get<platform::ShareLabelSource>())
    engine().services().Set<platform::ShareLabelSource>(
        std::make_shared<TableShareLabels>(engine()));
  SceneController* controller = nullptr;
  engine().ForEachObject([&controller](platform::GameObject& o) {
    controller = o.GetComponent<SceneController>();
    return controller == nullptr;
  });
  ui = dynamic_cast<platform::Behaviour*>(controller);
  if (controller) controller->onStart();
}

}  // namespace vn
