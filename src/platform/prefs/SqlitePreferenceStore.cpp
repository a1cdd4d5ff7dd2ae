#include "platform/prefs/SqlitePreferenceStore.h"

#include <sqlite3.h>

#include <limits>
#include <stdexcept>

#include <spdlog/spdlog.h>

namespace vn::platform {

namespace {

// Resets a statement and clears its bindings whichever way the caller leaves.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

bool BindKey(sqlite3_stmt* statement, const std::string& key) {
  return sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()),
                           SQLITE_TRANSIENT) == SQLITE_OK;
}

}  // namespace

SqlitePreferenceStore::SqlitePreferenceStore(const std::filesystem::path& file) {
  auto fail = [this, &file](const std::string& what) {
    std::string message = "preferences " + file.string() + ": " + what + ": " +
                          (db_ ? sqlite3_errmsg(db_) : "out of memory");
    Close();
    throw std::runtime_error(message);
  };
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK)
    fail("cannot open");
  sqlite3_busy_timeout(db_, 2000);
  // WAL with synchronous=FULL syncs the log at every commit: a finished set is on disk.
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL);";
  if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK) fail("cannot set up");
  auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) !=
        SQLITE_OK)
      fail("cannot prepare");
  };
  prepare("SELECT value FROM prefs WHERE key = ?1", &select_);
  const char* upsert =
      "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
      "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
  prepare(upsert, &setInt_);
  prepare(upsert, &setText_);
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  Close();
}

void SqlitePreferenceStore::Close() {
  for (sqlite3_stmt** statement : {&select_, &setInt_, &setText_}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  sqlite3_close(db_);
  db_ = nullptr;
}

bool SqlitePreferenceStore::Select(const std::string& key) const {
  if (!BindKey(select_, key)) return false;
  int rc = sqlite3_step(select_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) spdlog::warn("preference {} not read: {}", key, sqlite3_errmsg(db_));
  return false;
}

int SqlitePreferenceStore::GetInt(const std::string& key, int defaultValue) const {
  StatementUse use(select_);
  if (!Select(key) || sqlite3_column_type(select_, 0) != SQLITE_INTEGER) return defaultValue;
  sqlite3_int64 value = sqlite3_column_int64(select_, 0);
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return defaultValue;
  return static_cast<int>(value);
}

std::string SqlitePreferenceStore::GetString(const std::string& key,
                                             const std::string& defaultValue) const {
  StatementUse use(select_);
  if (!Select(key) || sqlite3_column_type(select_, 0) != SQLITE_TEXT) return defaultValue;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(select_, 0)));
}

bool SqlitePreferenceStore::Has(const std::string& key) const {
  StatementUse use(select_);
  return Select(key);
}

bool SqlitePreferenceStore::Upsert(const std::string& key, sqlite3_stmt* statement) const {
  bool stored = BindKey(statement, key) && sqlite3_step(statement) == SQLITE_DONE;
  if (!stored) spdlog::warn("preference {} not stored: {}", key, sqlite3_errmsg(db_));
  return stored;
}

bool SqlitePreferenceStore::SetInt(const std::string& key, int value) {
  StatementUse use(setInt_);
  if (sqlite3_bind_int64(setInt_, 2, value) != SQLITE_OK) return false;
  return Upsert(key, setInt_);
}

bool SqlitePreferenceStore::SetString(const std::string& key, const std::string& value) {
  StatementUse use(setText_);
  if (sqlite3_bind_text(setText_, 2, value.data(), static_cast<int>(value.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK)
    return false;
  return Upsert(key, setText_);
}

}  // namespace vn::platform
