#pragma once

#include <string>

namespace vn {

// The texts of the settings window's export and import buttons and of their outcome, in the 18
// translated interface languages; every other language shows the English ones.
enum class ExportImportText {
  ExportNotes,
  ImportNotes,
  Exported,
  Imported,
  NothingNew,
  Failed,
};

const std::string& ExportImportLabel(int language, ExportImportText text);

}  // namespace vn
