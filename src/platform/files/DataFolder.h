#pragma once

#include <filesystem>
#include <string_view>

#include "platform/files/WholeFile.h"

namespace vn::platform {

// Creates `folder` and its missing parents with mode 0700; an existing folder keeps its mode.
// The error names the folder that could not be made and why.
FileResult CreatePrivateFolders(const std::filesystem::path& folder);

// The app's persistent data folder (notes file, preferences, analytics). Installed once in the
// engine's services; every component builds its file paths from it.
class DataFolder {
 public:
  // Creates the folder and its parents when they are missing, private to the user (0700); an
  // existing folder keeps its mode. Throws std::filesystem::filesystem_error when that is
  // impossible.
  explicit DataFolder(std::filesystem::path root);

  const std::filesystem::path& path() const { return root_; }
  std::filesystem::path File(std::string_view name) const { return root_ / name; }

  // Where the notes file, its trash and merge base live: a folder of their own that can be
  // synced between computers, or the data folder itself. Created like the data folder.
  void UseNotesFolder(std::filesystem::path folder);
  const std::filesystem::path& notes() const { return notes_.empty() ? root_ : notes_; }
  std::filesystem::path NotesFile(std::string_view name) const { return notes() / name; }

 private:
  std::filesystem::path root_;
  std::filesystem::path notes_;
};

}  // namespace vn::platform
