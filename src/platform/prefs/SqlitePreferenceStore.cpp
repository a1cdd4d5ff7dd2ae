#include "platform/prefs/SqlitePreferenceStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <limits>
#include <system_error>

#include <spdlog/spdlog.h>

#include "platform/files/AsideName.h"
#include "platform/text/PercentEscape.h"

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

// SQLite's verdict that the file itself is bad, as opposed to a lock, a full disk, a read-only or
// failing device: those pass, and the file holds the user's values all the same.
bool Damaged(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return true;
    default:
      return false;
  }
}

bool HasTable(sqlite3* db, const char* name) {
  sqlite3_stmt* query = nullptr;
  bool found =
      sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1", -1,
                         &query, nullptr) == SQLITE_OK &&
      sqlite3_bind_text(query, 1, name, -1, SQLITE_STATIC) == SQLITE_OK &&
      sqlite3_step(query) == SQLITE_ROW;
  sqlite3_finalize(query);
  return found;
}

// The file as a URI that reads it as it stands, without its lock, log or index: what a full or
// read-only disk still allows.
std::string ImmutableUri(const std::string& path) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '?' || c == '#' || c == '%') {
      AppendPercentEscaped(uri, static_cast<unsigned char>(c));
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

// Copies the rows of `from`'s store into `to`'s; false when they could not all be read.
bool CopyRows(sqlite3* from, sqlite3* to) {
  sqlite3_stmt* rows = nullptr;
  sqlite3_stmt* insert = nullptr;
  bool whole =
      sqlite3_prepare_v2(from, "SELECT key, value FROM prefs", -1, &rows, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(to, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)", -1,
                         &insert, nullptr) == SQLITE_OK;
  int rc = SQLITE_DONE;
  while (whole && (rc = sqlite3_step(rows)) == SQLITE_ROW) {
    sqlite3_bind_value(insert, 1, sqlite3_column_value(rows, 0));
    sqlite3_bind_value(insert, 2, sqlite3_column_value(rows, 1));
    whole = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  sqlite3_finalize(rows);
  sqlite3_finalize(insert);
  return whole && rc == SQLITE_DONE;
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
  // Made here, before SQLite would make it readable to all; its log and index take its mode.
  if (const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0)
    ::close(fd);
  Handle(Open(file_.string()));
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  Close();
}

SqlitePreferenceStore::Problem SqlitePreferenceStore::Open(const std::string& path) const {
  auto fail = [this](const std::string& what, int rc, bool damaged) {
    Problem problem{what + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"),
                    damaged || Damaged(rc)};
    Close();
    return problem;
  };
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail("cannot open", rc, false);
  sqlite3_busy_timeout(db_, 2000);
  // Checked before anything is changed, so that a damaged file moved aside is the one found.
  // A damaged page may sit anywhere; reading every page once now finds it before a read of a
  // key would take its absence for an answer. The store is a handful of rows.
  std::string check;
  auto keepFirst = [](void* out, int, char** values, char**) {
    auto& text = *static_cast<std::string*>(out);
    if (text.empty() && values[0]) text = values[0];
    return 0;
  };
  if (rc = sqlite3_exec(db_, "PRAGMA quick_check", keepFirst, &check, nullptr); rc != SQLITE_OK)
    return fail("cannot check", rc, false);
  if (check != "ok") {
    Close();
    return {"damaged: " + check, true};
  }
  if (HasTable(db_, "prefs"))
    for (const char* column : {"key", "value"})
      if (sqlite3_table_column_metadata(db_, "main", "prefs", column, nullptr, nullptr, nullptr,
                                        nullptr, nullptr) != SQLITE_OK) {
        Close();
        return {std::string("the table prefs has no column ") + column, true};
      }
  // WAL with synchronous=FULL syncs the log at every commit: a finished set is on disk.
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL);";
  if (rc = sqlite3_exec(db_, setup, nullptr, nullptr, nullptr); rc != SQLITE_OK)
    return fail("cannot set up", rc, false);
  auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
    rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
    return rc == SQLITE_OK;
  };
  const char* upsert =
      "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
      "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
  // With the schema read, a statement that does not prepare meets a table of another shape.
  if (!prepare("SELECT value FROM prefs WHERE key = ?1", &select_) || !prepare(upsert, &setInt_) ||
      !prepare(upsert, &setText_))
    return fail("cannot prepare", rc, (rc & 0xff) == SQLITE_ERROR);
  return {};
}

void SqlitePreferenceStore::Handle(const Problem& problem) const {
  if (problem.why.empty()) return;
  if (problem.damaged)
    Recover(problem.why);
  else
    UseMemory(problem.why);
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
  const Problem fresh = moved ? Open(file_.string()) : Problem{"it could not be moved aside"};
  if (fresh.why.empty()) {
    spdlog::warn("preferences {} could not be read ({}); moved aside as {}, starting afresh",
                 file_.string(), reason, aside.filename().string());
    return;
  }
  spdlog::error(
      "preferences {} could not be read ({}), and no fresh store ({}); this run keeps "
      "its preferences in memory",
      file_.string(), reason, fresh.why);
  inMemory_ = true;
  if (const Problem memory = Open(":memory:"); !memory.why.empty())
    spdlog::error("preferences: not even in memory: {}", memory.why);
}

void SqlitePreferenceStore::UseMemory(const std::string& reason) const {
  // What can still be read comes along: the open connection, else one that only reads.
  sqlite3* source = db_;
  db_ = nullptr;
  for (sqlite3_stmt** statement : {&select_, &setInt_, &setText_}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  inMemory_ = true;
  const Problem memory = Open(":memory:");
  bool copied = memory.why.empty() && source && CopyRows(source, db_);
  sqlite3_close(source);
  for (const std::string& name : {file_.string(), ImmutableUri(file_.string())}) {
    if (copied || !memory.why.empty()) break;
    source = nullptr;
    if (sqlite3_open_v2(name.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
      sqlite3_busy_timeout(source, 200);
      copied = CopyRows(source, db_);
    }
    sqlite3_close(source);
  }
  if (!memory.why.empty()) spdlog::error("preferences: not even in memory: {}", memory.why);
  spdlog::warn(
      "preferences {} cannot be used now ({}); the file is kept as it is, and this run keeps its "
      "preferences in memory, {}",
      file_.string(), reason,
      copied ? "starting from the values stored" : "starting from none: the file cannot be read");
}

bool SqlitePreferenceStore::Select(const std::string& key) const {
  if (!select_ || !BindKey(select_, key)) return false;
  int rc = sqlite3_step(select_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  const std::string error = sqlite3_errmsg(db_);
  if (!Damaged(rc)) {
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
    if (attempt > 0 || inMemory_) {
      spdlog::warn("preference {} not stored: {}", key, error);
      return false;
    }
    if (Damaged(rc))
      Recover("writing " + key + ": " + error);
    else
      UseMemory("writing " + key + ": " + error);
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
