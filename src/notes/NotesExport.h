#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "notes/NotesData.h"

namespace vn {

// Longest file-name stem we make, in bytes: with a numbering and an extension it stays under the
// 255 bytes of Linux and macOS file systems and the 255 UTF-16 units of Windows ones.
inline constexpr std::size_t kSafeNameBytes = 200;

// `name` made usable as a file or folder name on every desktop file system: path separators,
// characters Windows forbids and control characters become "_", a leading dot becomes "_" (no
// hidden files, no "." or ".."), trailing dots and spaces go, a reserved device name (CON, NUL,
// COM1…) gets a "_", bytes that are not UTF-8 become U+FFFD, and it is cut to `maxBytes` without
// splitting a character. An empty result is "Untitled".
std::string SafeFileName(std::string_view name, std::size_t maxBytes = kSafeNameBytes);

// Hands out names that differ from each other on a case-insensitive file system too: a name
// taken already is numbered, "Name (2)", "Name (3)"…
class UniqueNames {
 public:
  // The safe form of `name`, numbered where needed, followed by `extension`.
  std::string Take(std::string_view name, std::string_view extension = {});

 private:
  std::set<std::string> taken_;  // case-folded, with the extension
};

// The Markdown export: a folder per category, a `.md` file per note.
struct MarkdownExport {
  struct File {
    std::filesystem::path path;  // relative to the export folder
    std::string bytes;
  };
  std::vector<std::filesystem::path> folders;  // one per category, in order
  std::vector<File> files;
};

// The category folder holds its real name, colour and place in this hidden file, so a name made
// safe, an empty category and the order all come back on import.
inline constexpr std::string_view kCategoryFile = ".category.md";

// A note file: a front matter block with the exact title, the colour and the note's place, then
// the title as a heading, a blank line and the text as written.
MarkdownExport ExportMarkdown(const NotesData& data);

// Writes the Markdown export of `data` into `folder`, creating it; the error, or empty.
std::string WriteMarkdownExport(const NotesData& data, const std::filesystem::path& folder);

// One UTF-8 text: each category as a heading, its notes one after another.
std::string ExportText(const NotesData& data);

}  // namespace vn
