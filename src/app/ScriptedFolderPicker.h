#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/android/FolderPicker.h"

namespace vn {

// The headless folder picker: answers with the path the script gave last (`export PATH`,
// `import PATH`), or cancels when it gave none.
class ScriptedFolderPicker : public platform::FolderPicker {
 public:
  void SetExport(std::filesystem::path path) { export_ = std::move(path); }
  void SetImport(std::filesystem::path path) { import_ = std::move(path); }
  std::optional<std::filesystem::path> PickFolder(const std::string&, bool forImport) override {
    return forImport ? import_ : export_;
  }

 private:
  std::optional<std::filesystem::path> export_;
  std::optional<std::filesystem::path> import_;
};

}  // namespace vn
