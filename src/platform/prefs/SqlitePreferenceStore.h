#pragma once

#include <filesystem>
#include <string>

#include "platform/prefs/PreferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vn::platform {

// Preferences in an SQLite database file. Every set is its own committed transaction, flushed
// to disk before it returns, so a value survives the process being killed right after the set.
// The file is private to the user (0600).
//
// Reads never fail. Only a store that SQLite finds damaged (not a database, a corrupt page, a
// table of another shape), on opening or by any later read or write, is closed, moved aside as
// "<file>.unreadable-<UTC time>" (its write-ahead log beside it with "-wal" added) and a fresh
// store is started in its place, with a line in the log. A store that is sound but cannot be used
// now (locked by another process, a full disk, a read-only or failing device) is left as it is:
// the run goes on with its values copied into memory, as far as they can be read, and says so
// in the log; later sets of the run are kept in memory only.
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
  // Why a store could not be opened or used; `damaged` when SQLite says the file itself is bad.
  struct Problem {
    std::string why;
    bool damaged = false;
  };
  // Opens `path` and checks it; an empty `why` on success.
  Problem Open(const std::string& path) const;
  void Close() const;
  void Handle(const Problem& problem) const;
  // Moves the damaged store aside and starts afresh (in memory when that fails too).
  void Recover(const std::string& reason) const;
  // Goes on in memory with what the store holds, leaving its file alone.
  void UseMemory(const std::string& reason) const;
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
  mutable bool inMemory_ = false;
};

}  // namespace vn::platform
