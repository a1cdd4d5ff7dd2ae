#include "platform/files/DataFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace vn::platform {

void CreatePrivateFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return;
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) CreatePrivateFolders(parent);
  // Folders made here hold the user's notes and settings: no one else may list or open them.
  if (::mkdir(folder.c_str(), 0700) != 0 &&
      !(errno == EEXIST && std::filesystem::is_directory(folder, ec)))
    throw std::filesystem::filesystem_error("cannot create folder", folder,
                                            std::error_code(errno, std::system_category()));
}

DataFolder::DataFolder(std::filesystem::path root) : root_(std::move(root)) {
  CreatePrivateFolders(root_);
}

void DataFolder::UseNotesFolder(std::filesystem::path folder) {
  if (!folder.empty()) CreatePrivateFolders(folder);
  notes_ = std::move(folder);
}

}  // namespace vn::platform
