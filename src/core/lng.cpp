/*
 * Fills a scene's string table and then starts the scene's controller. Start gets the loaded table
 * from LoadTable, which keeps it among the engine's services so that later scenes skip the
 * parsing, and copies it into L. It also installs the share sheet's labels if no source is there
 * yet. The controller runs last, when the texts are in place.
 */
#include "core/lng.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "core/Global.h"
#include "core/LanguageCatalogue.h"
#include "core/SceneController.h"
#include "platform/android/ShareLabels.h"
#include "platform/engine/Engine.h"

namespace vn {

namespace {

// The table an engine's scenes start with, read once per engine: from the catalogues of its
// assets folder, else (a catalogue that does not read, or no assets folder) the built-in ones.
struct LoadedTable {
  Lang table;
};

std::shared_ptr<const LoadedTable> LoadTable(platform::Engine& engine) {
  if (auto loaded = engine.services().Get<LoadedTable>()) return loaded;
  auto loaded = std::make_shared<LoadedTable>();
  const std::filesystem::path& scenes = engine.scenes().scenesDir();
  // With scenes in "assets/scenes" this gives "assets/i18n". An empty path stays empty, as
  // appending to it would look for "i18n" in the working directory.
  const std::filesystem::path dir = scenes.empty() ? scenes : scenes.parent_path() / "i18n";
  std::error_code ec;
  bool read = false;
  if (!dir.empty() && std::filesystem::is_directory(dir, ec)) {
    try {
      FillLanguageTable(loaded->table, ReadCatalogues(dir));
      read = true;
    } catch (const CatalogueError& e) {
      engine.log().Write(std::string("the built-in interface texts are used: ") + e.what());
    }
  }
  // The table is still untouched after a failure above, so no texts of a rejected set mix with the
  // built-in ones.
  if (!read) FillLanguageTable(loaded->table);
  engine.services().Set<LoadedTable>(loaded);
  return loaded;
}

// The share sheet's texts from the string table, in the interface language of each share.
class TableShareLabels : public platform::ShareLabelSource {
 public:
  TableShareLabels(const platform::Engine& engine, std::shared_ptr<const LoadedTable> table)
      : engine_(engine), table_(std::move(table)) {}

  platform::ShareLabels Labels() const override {
    // Asked for on each call, so a change of language shows in the next share.
    const int language = Global(engine_).LANGUAGE();
    const Lang& table = table_->table;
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
  std::shared_ptr<const LoadedTable> table_;
};

}  // namespace

lng::lng() {
  // Index n holds the name of language number n + 1.
  for (std::string_view name : LanguageDisplayNames()) LanguageTR.emplace_back(name);
}

void lng::Start() {
  auto loaded = LoadTable(engine());
  L = loaded->table;
  if (!engine().services().Get<platform::ShareLabelSource>())
    engine().services().Set<platform::ShareLabelSource>(
        std::make_shared<TableShareLabels>(engine(), std::move(loaded)));
  SceneController* controller = nullptr;
  engine().ForEachObject([&controller](platform::GameObject& o) {
    controller = o.GetComponent<SceneController>();
    return controller == nullptr;
  });
  // A cast across to the object's other base class, null if there is no controller. It comes
  // before onStart so that `ui` is already set while the controller starts.
  ui = dynamic_cast<platform::Behaviour*>(controller);
  if (controller) controller->onStart();
}

}  // namespace vn
