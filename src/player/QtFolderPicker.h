#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/android/FolderPicker.h"

class QWidget;

namespace vn::platform {
class Engine;
}

namespace vn::player {

// The desktop's file dialog: a folder for an export, a notes export or notes file for an import.
class QtFolderPicker : public platform::FolderPicker {
 public:
  explicit QtFolderPicker(QWidget* parent) : parent_(parent) {}
  std::optional<std::filesystem::path> PickFolder(const std::string& title,
                                                  bool forImport) override;

 private:
  QWidget* parent_;
};

// Makes `picker` the engine's folder picker while it lives, then gives the previous one back.
class LentFolderPicker {
 public:
  LentFolderPicker(platform::Engine& engine, std::shared_ptr<platform::FolderPicker> picker);
  ~LentFolderPicker();
  LentFolderPicker(const LentFolderPicker&) = delete;
  LentFolderPicker& operator=(const LentFolderPicker&) = delete;

 private:
  platform::Engine& engine_;
  std::shared_ptr<platform::FolderPicker> previous_;
};

}  // namespace vn::player
