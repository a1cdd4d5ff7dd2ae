#include "platform/prefs/SqlitePreferenceStore.h"

#include <sqlite3.h>

#include <limits>
#include <system_error>

#include <spdlog/spdlog.h>

#include "platform/files/AsideName.h"

namespace vn::platform {

namespace {

// Resets a statement and clears its bindings whichever way the caller leaves.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementUse() {
    if (!statement_) return;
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

// Results that say the file itself cannot be used, as opposed to a passing lock or a full disk.
bool Unusable(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FORMAT:
    case SQLITE_EMPTY:
      return true;
    default:
      return false;
  }
}

// Moves `from` to `to` when it is there; false only when it is there and stays.
bool MoveIfPresent(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  if (std::filesystem::symlink_status(from, ec).type() == std::filesystem::file_type::not_found)
    return true;
  std::filesystem::rename(from, to, ec);
  return !ec;
}

}  // namespace

SqlitePreferenceStore::SqlitePreferenceStore(const std::filesystem::path& file) : file_(file) {
  if (std::string why = Open(file_.string()); !why.empty()) Recover(why);
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  Close();
}

std::string SqlitePreferenceStore::Open(const std::string& path) const {
  auto fail = [this](const std::string& what) {
    std::string message = what + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    Close();
    return message;
  };
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK)
    return fail("cannot open");
  sqlite3_busy_timeout(db_, 2000);
  // WAL with synchronous=FULL syncs the log at every commit: a finished set is on disk.
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL);";
  if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail("cannot set up");
  // A damaged page may sit anywhere; reading every page once now finds it before a read of a
  // key would take its absence for an answer. The store is a handful of rows.
  std::string check;
  auto keepFirst = [](void* out, int, char** values, char**) {
    auto& text = *static_cast<std::string*>(out);
    if (text.empty() && values[0]) text = values[0];
    return 0;
  };
  if (sqlite3_exec(db_, "PRAGMA quick_check", keepFirst, &check, nullptr) != SQLITE_OK)
    return fail("cannot check");
  if (check != "ok") {
    Close();
    return "damaged: " + check;
  }
  auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) ==
           SQLITE_OK;
  };
  const char* upsert =
      "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
      "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
  if (!prepare("SELECT value FROM prefs WHERE key = ?1", &select_) || !prepare(upsert, &setInt_) ||
      !prepare(upsert, &setText_))
    return fail("cannot prepare");
  return {};
}

void SqlitePreferenceStore::Close() const {
  for (sqlite3_stmt** statement : {&select_, &setInt_, &setText_}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  sqlite3_close(db_);
  db_ = nullptr;
}

void SqlitePreferenceStore::Recover(const std::string& reason) const {
  Close();
  const std::filesystem::path aside = UnreadableAsideName(file_);
  auto withSuffix = [](std::filesystem::path p, const char* suffix) { return p += suffix; };
  const bool moved = MoveIfPresent(file_, aside);
  if (moved) {
    // The log and index belong to the moved file; a fresh store must not pick them up.
    MoveIfPresent(withSuffix(file_, "-wal"), withSuffix(aside, "-wal"));
    std::error_code ignored;
    std::filesystem::remove(withSuffix(file_, "-shm"), ignored);
  }
  std::string fresh = moved ? Open(file_.string()) : "it could not be moved aside";
  if (fresh.empty()) {
    spdlog::warn("preferences {} could not be read ({}); moved aside as {}, starting afresh",
                 file_.string(), reason, aside.filename().string());
    return;
  }
  spdlog::error(
      "preferences {} could not be read ({}), and no fresh store ({}); this run keeps "
      "its preferences in memory",
      file_.string(), reason, fresh);
  if (std::string memory = Open(":memory:"); !memory.empty())
    spdlog::error("preferences: not even in memory: {}", memory);
}

bool SqlitePreferenceStore::Select(const std::string& key) const {
  if (!select_ || !BindKey(select_, key)) return false;
  int rc = sqlite3_step(select_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  const std::string error = sqlite3_errmsg(db_);
  if (!Unusable(rc)) {
    spdlog::warn("preference {} not read: {}", key, error);
    return false;
  }
  sqlite3_reset(select_);
  Recover("reading " + key + ": " + error);
  return select_ && BindKey(select_, key) && sqlite3_step(select_) == SQLITE_ROW;
}

int SqlitePreferenceStore::GetInt(const std::string& key, int defaultValue) const {
  const bool found = Select(key);
  StatementUse use(select_);  // after Select: a recovery there makes a new statement
  if (!found || sqlite3_column_type(select_, 0) != SQLITE_INTEGER) return defaultValue;
  sqlite3_int64 value = sqlite3_column_int64(select_, 0);
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return defaultValue;
  return static_cast<int>(value);
}

std::string SqlitePreferenceStore::GetString(const std::string& key,
                                             const std::string& defaultValue) const {
  const bool found = Select(key);
  StatementUse use(select_);
  if (!found || sqlite3_column_type(select_, 0) != SQLITE_TEXT) return defaultValue;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(select_, 0)));
}

bool SqlitePreferenceStore::Has(const std::string& key) const {
  const bool found = Select(key);
  StatementUse use(select_);
  return found;
}

template <class Bind>
bool SqlitePreferenceStore::Upsert(const std::string& key, sqlite3_stmt* const& statement,
                                   const Bind& bind) {
  for (int attempt = 0;; ++attempt) {
    if (!statement) return false;
    int rc = SQLITE_MISUSE;
    {
      StatementUse use(statement);
      if (BindKey(statement, key) && bind(statement)) rc = sqlite3_step(statement);
    }
    if (rc == SQLITE_DONE) return true;
    const std::string error = sqlite3_errmsg(db_);
    if (attempt > 0 || !Unusable(rc)) {
      spdlog::warn("preference {} not stored: {}", key, error);
      return false;
    }
    Recover("writing " + key + ": " + error);
  }
}

bool SqlitePreferenceStore::SetInt(const std::string& key, int value) {
  return Upsert(key, setInt_, [value](sqlite3_stmt* statement) {
    return sqlite3_bind_int64(statement, 2, value) == SQLITE_OK;
  });
}

bool SqlitePreferenceStore::SetString(const std::string& key, const std::string& value) {
  return Upsert(key, setText_, [&value](sqlite3_stmt* statement) {
    return sqlite3_bind_text(statement, 2, value.data(), static_cast<int>(value.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
  });
}

}  // namespace vn::platform
