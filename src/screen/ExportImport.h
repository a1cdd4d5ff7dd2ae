#pragma once

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

namespace vn::platform {
class GameObject;
class Text;
}  // namespace vn::platform

namespace vn {

// The settings window's export and import buttons. Export writes the Markdown export of the
// records in memory into the folder the FolderPicker service gives; import merges what the picked
// folder or file holds into the records in memory, through UI, which saves them the usual way
// (the running app holds the data folder's lock, so it never goes through `notes import`).
// `status` then says briefly how it went.
class ExportImport : public platform::Behaviour {
 public:
  void btnExport();
  void btnImport();

  // Labels the buttons whenever the language changed since.
  void Update() override;
  // Follows what input and the other steps change: no frame of its own.
  float NextDue() const override { return platform::kNeverDue; }

  platform::Handle<platform::GameObject> exportButton;
  platform::Handle<platform::GameObject> importButton;
  platform::Handle<platform::Text> status;

 private:
  void Show(const std::string& text);

  int labelLanguage_ = -1;
};

}  // namespace vn
