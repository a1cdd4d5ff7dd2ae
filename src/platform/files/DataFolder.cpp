#include "platform/files/DataFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace vn::platform {

namespace {

// Makes the folders; on failure, the error of the first one that could not be made.
std::optional<std::filesystem::filesystem_error> MakeFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return std::nullopt;
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder)
    if (auto failed = MakeFolders(parent)) return failed;
  // Folders made here hold the user's notes and settings: no one else may list or open them.
  if (::mkdir(folder.c_str(), 0700) != 0 &&
      !(errno == EEXIST && std::filesystem::is_directory(folder, ec)))
    return std::filesystem::filesystem_error("cannot create folder", folder,
                                             std::error_code(errno, std::system_category()));
  return std::nullopt;
}

// The data folder is made at start-up, which cannot go on without it.
void MakeFoldersOrThrow(const std::filesystem::path& folder) {
  if (auto failed = MakeFolders(folder)) throw *failed;
}

}  // namespace

FileResult CreatePrivateFolders(const std::filesystem::path& folder) {
  if (auto failed = MakeFolders(folder)) return FileResult::Failure(failed->what());
  return {};
}

DataFolder::DataFolder(std::filesystem::path root) : root_(std::move(root)) {
  MakeFoldersOrThrow(root_);
}

void DataFolder::UseNotesFolder(std::filesystem::path folder) {
  if (!folder.empty()) MakeFoldersOrThrow(folder);
  notes_ = std::move(folder);
}

}  // namespace vn::platform
