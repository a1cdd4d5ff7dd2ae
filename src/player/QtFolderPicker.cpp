/*
 * Asks for a path with Qt's modal file dialogs, and swaps an engine's folder picker for the length
 * of a scope.
 */
#include "player/QtFolderPicker.h"

#include <QFileDialog>
#include <QString>

#include "platform/engine/Engine.h"

namespace vn::player {

std::optional<std::filesystem::path> QtFolderPicker::PickFolder(const std::string& title,
                                                                bool forImport) {
  const QString caption = QString::fromStdString(title);
  const QString picked = forImport
                             ? QFileDialog::getOpenFileName(parent_, caption, QString(),
                                                            "Notes (*.json *.xml);;All files (*)")
                             : QFileDialog::getExistingDirectory(parent_, caption);
  // Qt returns an empty string when the dialog is cancelled, which becomes nullopt here.
  if (picked.isEmpty()) return std::nullopt;
  return std::filesystem::path(picked.toStdString());
}

LentFolderPicker::LentFolderPicker(platform::Engine& engine,
                                   std::shared_ptr<platform::FolderPicker> picker)
    : engine_(engine), previous_(engine.services().Get<platform::FolderPicker>()) {
  // previous_ was already read in the initializer list, before this call replaces the service.
  // Overlapping loans must end in reverse order, or the later one puts back a picker whose loan is
  // over.
  engine_.services().Set(std::move(picker));
}

LentFolderPicker::~LentFolderPicker() {
  engine_.services().Set(std::move(previous_));
}

}  // namespace vn::player
