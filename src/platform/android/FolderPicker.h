#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vn::platform {

// Asks the user where notes go to or come from: the desktop's file dialog in the window, the
// path a script gave when headless.
class FolderPicker {
 public:
  virtual ~FolderPicker() = default;
  // A folder to export into, or (`forImport`) a folder or file to import from; nothing when the
  // user cancelled.
  virtual std::optional<std::filesystem::path> PickFolder(const std::string& title,
                                                          bool forImport) = 0;
};

}  // namespace vn::platform
