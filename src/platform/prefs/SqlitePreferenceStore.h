#pragma once

#include <filesystem>
#include <string>

#include "platform/prefs/PreferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vn::platform {

// Preferences in an SQLite database file. Every set is its own committed transaction, flushed
// to disk before it returns, so a value survives the process being killed right after the set.
//
// Reads never fail. A store that cannot be opened or read (not a database, a damaged page, a read
// error), found on opening or by any later read or write, is closed, moved aside as
// "<file>.unreadable-<UTC time>" (its write-ahead log beside it with "-wal" added) and a fresh
// store is started in its place, with a line in the log. When not even a fresh file can be made,
// the values are kept in memory for this run.
class SqlitePreferenceStore : public PreferenceStore {
 public:
  static constexpr const char* kFileName = "prefs.sqlite3";

  // Opens or creates the database; never throws.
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
  // Opens `path` and checks it; empty on success, else why it cannot be used.
  std::string Open(const std::string& path) const;
  void Close() const;
  // Moves the damaged store aside and starts afresh (in memory when that fails too).
  void Recover(const std::string& reason) const;
  // Binds the key to `select_` and steps it; true when the key has a row.
  bool Select(const std::string& key) const;
  // Runs the upsert `statement` with the key and the value `bind` binds as ?2.
  template <class Bind>
  bool Upsert(const std::string& key, sqlite3_stmt* const& statement, const Bind& bind);

  std::filesystem::path file_;
  // A read may have to replace a damaged database with a fresh one.
  mutable sqlite3* db_ = nullptr;
  mutable sqlite3_stmt* select_ = nullptr;
  mutable sqlite3_stmt* setInt_ = nullptr;
  mutable sqlite3_stmt* setText_ = nullptr;
};

}  // namespace vn::platform
