#pragma once

#include <filesystem>
#include <string>

#include "platform/prefs/PreferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vn::platform {

// Preferences in an SQLite database file. Every set is its own committed transaction, flushed
// to disk before it returns, so a value survives the process being killed right after the set.
class SqlitePreferenceStore : public PreferenceStore {
 public:
  static constexpr const char* kFileName = "prefs.sqlite3";

  // Opens or creates the database; throws std::runtime_error when it cannot be used.
  explicit SqlitePreferenceStore(const std::filesystem::path& file);
  ~SqlitePreferenceStore() override;
  SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
  SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

  int GetInt(const std::string& key, int defaultValue) const override;
  std::string GetString(const std::string& key, const std::string& defaultValue) const override;
  bool Has(const std::string& key) const override;
  bool SetInt(const std::string& key, int value) override;
  bool SetString(const std::string& key, const std::string& value) override;

 private:
  void Close();
  // Binds the key to `select_` and steps it; true when the key has a row.
  bool Select(const std::string& key) const;
  bool Upsert(const std::string& key, sqlite3_stmt* statement) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* setInt_ = nullptr;
  sqlite3_stmt* setText_ = nullptr;
};

}  // namespace vn::platform
