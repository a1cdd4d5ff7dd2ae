#include "player/AssetPath.h"

#include <algorithm>

namespace vn::player {

namespace {

bool PlainChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ' ';
}

}  // namespace

std::optional<std::filesystem::path> AssetPath(const std::filesystem::path& dir,
                                               std::string_view name, std::string_view extension) {
  // A leading dot would allow "..", and hidden files are never assets.
  if (name.empty() || name.size() > 128 || name.front() == '.' ||
      !std::all_of(name.begin(), name.end(), PlainChar))
    return std::nullopt;
  std::string file(name);
  file += extension;
  return dir / file;
}

}  // namespace vn::player
