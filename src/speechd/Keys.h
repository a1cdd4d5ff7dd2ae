#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vn::speechd {

struct NamedKey {
  std::string name;  // shown in the access log in place of the key
  std::string key;
};

// Reads a key file: one `name key` per line; blank lines and lines starting with '#' are
// skipped, and a line with the key alone is named "default". Throws std::runtime_error, with
// the line's number but never its text, for a file that cannot be read, that others may read
// or write, that holds no key, or that has a malformed line, a name or a key twice.
std::vector<NamedKey> ReadKeyFile(const std::filesystem::path& path);

// The keys requests may carry; replaced as a whole (on SIGHUP) while requests are checked.
class KeyRing {
 public:
  explicit KeyRing(std::vector<NamedKey> keys = {}) : keys_(std::move(keys)) {}
  void Replace(std::vector<NamedKey> keys);
  // The name of the key equal to `key`, compared in constant time against every key.
  std::optional<std::string> Find(std::string_view key) const;

 private:
  mutable std::mutex mutex_;
  std::vector<NamedKey> keys_;
};

}  // namespace vn::speechd
