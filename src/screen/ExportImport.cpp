/*
 * Carries out the notes export and import asked for in the settings window. Each handler gets a
 * location from the FolderPicker service, passes it to the notes code together with the records of
 * the scene's UI object, and reports the outcome through Show. It ends with `status` untouched
 * when the picker service, the UI object or a picked location is absent. Update works apart from
 * them and keeps the two button labels in step with the language setting.
 */
#include "screen/ExportImport.h"

#include <filesystem>
#include <optional>

#include "core/Global.h"
#include "core/SceneObjects.h"
#include "notes/NotesExport.h"
#include "notes/NotesImport.h"
#include "platform/android/FolderPicker.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"
#include "screen/ExportImportLabels.h"
#include "screen/UI.h"

namespace vn {

void ExportImport::Update() {
  // Leaves before labelLanguage_ is touched, so a language change made while the button is hidden
  // is still applied once it is active again.
  if (!exportButton || !exportButton->activeInHierarchy()) return;
  const int language = Global(engine()).LANGUAGE();
  if (language == labelLanguage_) return;
  labelLanguage_ = language;
  SetText(exportButton, "btnExport_txt",
          ExportImportLabel(language, ExportImportText::ExportNotes));
  SetText(importButton, "btnImport_txt",
          ExportImportLabel(language, ExportImportText::ImportNotes));
}

void ExportImport::Show(const std::string& text) {
  if (status) status->text = text;
}

void ExportImport::btnExport() {
  const int language = Global(engine()).LANGUAGE();
  const auto picker = engine().services().Get<platform::FolderPicker>();
  UI* ui = engine().FindObjectOfType<UI>();
  if (!picker || !ui) return;
  const auto folder =
      picker->PickFolder(ExportImportLabel(language, ExportImportText::ExportNotes), false);
  if (!folder) return;
  // An empty result means the export succeeded; any other text is the reason, shown on its own
  // line below the Failed label.
  const std::string error = WriteMarkdownExport(ui->ndata, *folder);
  Show(error.empty() ? ExportImportLabel(language, ExportImportText::Exported)
                     : ExportImportLabel(language, ExportImportText::Failed) + "\n" + error);
}

void ExportImport::btnImport() {
  const int language = Global(engine()).LANGUAGE();
  const auto picker = engine().services().Get<platform::FolderPicker>();
  UI* ui = engine().FindObjectOfType<UI>();
  if (!picker || !ui) return;
  const auto source =
      picker->PickFolder(ExportImportLabel(language, ExportImportText::ImportNotes), true);
  if (!source) return;
  try {
    // An empty result from the merge means nothing was added, which selects NothingNew over
    // Imported.
    const bool added = !ui->ImportNotes(ReadImportSource(*source)).empty();
    Show(ExportImportLabel(language,
                           added ? ExportImportText::Imported : ExportImportText::NothingNew));
  } catch (const NotesImportError& e) {
    Show(ExportImportLabel(language, ExportImportText::Failed) + "\n" + e.what());
  }
}

}  // namespace vn
