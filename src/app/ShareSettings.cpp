#include "app/ShareSettings.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <toml++/toml.h>

namespace vn {

std::vector<std::string> ReadShareCommand(std::string_view text, const std::string& source,
                                          std::vector<std::string> current) {
  toml::table root;
  try {
    root = toml::parse(text, source);
  } catch (const toml::parse_error& e) {
    throw std::runtime_error(source + ": " + std::string(e.description()));
  }
  const toml::node* share = root.get("share");
  if (!share) return current;
  const toml::table* table = share->as_table();
  if (!table) throw std::runtime_error(source + ": share: expected a table");
  for (const auto& [key, node] : *table) {
    if (key.str() != "command")
      throw std::runtime_error(source + ": share." + std::string(key.str()) + ": unknown key");
    const toml::array* list = node.as_array();
    if (!list) throw std::runtime_error(source + ": share.command: expected a list of strings");
    std::vector<std::string> command;
    for (const auto& item : *list) {
      auto value = item.value_exact<std::string>();
      if (!value) throw std::runtime_error(source + ": share.command: expected a list of strings");
      command.push_back(*value);
    }
    if (!command.empty() && command.front().empty())
      throw std::runtime_error(source + ": share.command: the program name is empty");
    current = std::move(command);
  }
  return current;
}

std::vector<std::string> LoadShareCommand(const std::filesystem::path& defaultsFile,
                                          const std::filesystem::path& userFile) {
  std::vector<std::string> command;
  for (const auto& file : {defaultsFile, userFile}) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) continue;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    command = ReadShareCommand(text.str(), file.string(), std::move(command));
  }
  return command;
}

}  // namespace vn
