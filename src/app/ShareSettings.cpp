/*
 * Reads the share command, a program and its arguments, from a settings document. The caller
 * passes in the current command and gets it back unless the document sets another; a wrong type or
 * an unknown key throws.
 */
#include "app/ShareSettings.h"

#include <stdexcept>

#include "app/SettingsFile.h"

namespace vn {

std::vector<std::string> ReadShareCommand(std::string_view text, const std::string& source,
                                          std::vector<std::string> current) {
  return ReadShareCommand(ParseSettingsText(text, source), source, std::move(current));
}

std::vector<std::string> ReadShareCommand(const toml::table& root, const std::string& source,
                                          std::vector<std::string> current) {
  const toml::node* share = root.get("share");
  if (!share) return current;
  const toml::table* table = share->as_table();
  if (!table) throw SettingsError(source + ": share: expected a table");
  for (const auto& [key, node] : *table) {
    if (key.str() != "command")
      throw SettingsError(source + ": share." + std::string(key.str()) + ": unknown key");
    const toml::array* list = node.as_array();
    if (!list) throw SettingsError(source + ": share.command: expected a list of strings");
    // Collected apart and swapped in whole, so a later file replaces the earlier command rather
    // than adding to it.
    std::vector<std::string> command;
    for (const auto& item : *list) {
      auto value = item.value_exact<std::string>();
      if (!value) throw SettingsError(source + ": share.command: expected a list of strings");
      command.push_back(*value);
    }
    // An empty list is allowed and clears the command. Only the first item, the program, must have
    // text; later arguments may be empty.
    if (!command.empty() && command.front().empty())
      throw SettingsError(source + ": share.command: the program name is empty");
    current = std::move(command);
  }
  return current;
}

}  // namespace vn
