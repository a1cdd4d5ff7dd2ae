/*
 * Loads named API keys from a text file and tells which name a presented key belongs to. Parsing
 * either returns a complete list or throws, so a malformed file yields no partial result. The list
 * then goes into a ring whose lookup and replacement take the same mutex, so a lookup sees the old
 * keys or the new ones and not a mixture.
 */
#include "speechd/Keys.h"

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <openssl/crypto.h>

namespace vn::speechd {

std::vector<NamedKey> ReadKeyFile(const std::filesystem::path& path) {
  const std::string shown = path.string();
  std::ifstream in(path, std::ios::binary);
  struct stat info {};
  if (!in || ::stat(path.c_str(), &info) != 0)
    throw std::runtime_error("cannot read the key file " + shown);
  // Only the bits for other users are tested: mode 0640 passes, 0644 is refused.
  if (info.st_mode & (S_IROTH | S_IWOTH))
    throw std::runtime_error("the key file " + shown +
                             " may be read or written by other users: make it private "
                             "(chmod o-rwx) or give it through LoadCredential=");
  std::vector<NamedKey> keys;
  std::set<std::string> names, seen;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string first, second, extra;
    words >> first >> second >> extra;
    if (first.empty() || first[0] == '#') continue;
    const std::string where = shown + ":" + std::to_string(number);
    if (!extra.empty()) throw std::runtime_error(where + ": a line holds a name and a key");
    // Two lines that each hold a key alone both get the name "default", so the second is refused
    // as a repeated name.
    NamedKey key = second.empty() ? NamedKey{"default", first} : NamedKey{first, second};
    if (!names.insert(key.name).second)
      throw std::runtime_error(where + ": the name " + key.name + " is given twice");
    if (!seen.insert(key.key).second) throw std::runtime_error(where + ": a key is given twice");
    keys.push_back(std::move(key));
  }
  if (keys.empty()) throw std::runtime_error("the key file " + shown + " holds no key");
  return keys;
}

void KeyRing::Replace(std::vector<NamedKey> keys) {
  std::lock_guard lock(mutex_);
  keys_ = std::move(keys);
}

std::optional<std::string> KeyRing::Find(std::string_view key) const {
  std::lock_guard lock(mutex_);
  std::optional<std::string> found;
  for (const NamedKey& k : keys_) {
    // The sizes must match first, because CRYPTO_memcmp reads key.size() bytes from both sides.
    const bool same =
        k.key.size() == key.size() && CRYPTO_memcmp(k.key.data(), key.data(), key.size()) == 0;
    if (same) found = k.name;
  }
  return found;
}

}  // namespace vn::speechd
