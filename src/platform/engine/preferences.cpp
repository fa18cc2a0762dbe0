/*
 * Keeps typed values by key in one SQLite table, through a Store that is opened on first use. Each
 * public call takes gMutex, and the reads and writes go through OpenStore to Run, which executes
 * the SQL with callbacks that bind parameters and read rows. When SQLite reports a corrupt file,
 * Run swaps in an empty store and tries once more. Closing or choosing another file drops the
 * Store, and the next access opens one again.
 */
#include "platform/engine/preferences.h"

#include <sqlite3.h>

#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/engine/application.h"
#include "platform/engine/engine_log.h"

namespace keelson::engine {

namespace {

// These numbers are stored in the type column, so changing one makes values already saved under it
// read as the fallback.
enum class ValueType { String = 1, Int = 2, Float = 3 };

class Store {
 public:
  explicit Store(std::filesystem::path path) : path_(std::move(path)) { Open(); }
  ~Store() { CloseDb(); }

  const std::filesystem::path& Path() const { return path_; }

  // The upsert keeps one row per key and replaces type and value together: SetInt on a key that
  // held a string turns it into an int. The caller's bind fills parameter 3.
  void Set(const std::string& key, ValueType type, const std::function<void(sqlite3_stmt*)>& bind) {
    Run("INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
        [&](sqlite3_stmt* s) {
          sqlite3_bind_text(s, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
          sqlite3_bind_int(s, 2, static_cast<int>(type));
          bind(s);
        });
  }

  // Reads the value when it has the asked type.
  template <class T, class Read>
  std::optional<T> Get(const std::string& key, ValueType type, Read read) {
    std::optional<T> result;
    Run("SELECT type, value FROM prefs WHERE key = ?1",
        [&](sqlite3_stmt* s) {
          sqlite3_bind_text(s, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        },
        [&](sqlite3_stmt* s) {
          // A missing key and a value of another type both leave the result empty, which the
          // getters turn into the fallback.
          if (sqlite3_column_int(s, 0) == static_cast<int>(type)) result = read(s);
        });
    return result;
  }

  bool Has(const std::string& key) {
    bool found = false;
    Run("SELECT 1 FROM prefs WHERE key = ?1",
        [&](sqlite3_stmt* s) {
          sqlite3_bind_text(s, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        },
        [&](sqlite3_stmt*) { found = true; });
    return found;
  }

  void Delete(const std::string& key) {
    Run("DELETE FROM prefs WHERE key = ?1", [&](sqlite3_stmt* s) {
      sqlite3_bind_text(s, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    });
  }

  void DeleteAll() { Run("DELETE FROM prefs"); }
  void Checkpoint() { Run("PRAGMA wal_checkpoint(TRUNCATE)"); }

 private:
  using Binder = std::function<void(sqlite3_stmt*)>;

  void Open() {
    if (const std::string problem = TryOpen(); !problem.empty()) Replace(problem);
  }

  // Moves the damaged file aside, says so, and starts an empty store in its place.
  void Replace(const std::string& problem) {
    // The connection is closed before its file is renamed, and the side files go too, since SQLite
    // could otherwise take the old log as belonging to the new database.
    CloseDb();
    const auto aside = path_.string() + ".damaged";
    std::error_code ignored;
    std::filesystem::rename(path_, aside, ignored);
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path_.string() + suffix, ignored);
    EngineLog::Error("The preferences store " + path_.string() + " is damaged (" + problem +
                     "); it was moved to " + aside + " and an empty store replaces it");
    // The second attempt does not call Replace again, so a folder that cannot be written ends in
    // an exception instead of a loop.
    if (const std::string again = TryOpen(); !again.empty())
      throw std::runtime_error("The preferences store " + path_.string() + " cannot be created: " + again);
  }

  // Empty when the store opened and checked out whole; otherwise what went wrong.
  std::string TryOpen() {
    std::error_code ignored;
    std::filesystem::create_directories(path_.parent_path(), ignored);
    // SQLite usually hands back a handle even when opening fails, which is where the message comes
    // from; a null handle means it could not allocate one. Replace closes the failed handle.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      return db_ ? sqlite3_errmsg(db_) : "out of memory";
    // Waits up to two seconds for a lock held by another connection before a statement gives up
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 2000);
    std::string check;
    // WAL mode with synchronous=FULL syncs the log at each commit, which is what makes a write
    // durable on return. IF NOT EXISTS lets the same setup run on new and existing files.
    const char* setup =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value) WITHOUT ROWID;";
    char* error = nullptr;
    if (sqlite3_exec(db_, setup, nullptr, nullptr, &error) != SQLITE_OK) {
      // The message is allocated by SQLite, so it is copied before being freed.
      std::string text = error ? error : "unknown error";
      sqlite3_free(error);
      return text;
    }
    // quick_check yields a single row "ok" for a sound file, or rows describing problems. The
    // callback joins them into check, and returning 0 asks for the next row.
    if (sqlite3_exec(
            db_, "PRAGMA quick_check",
            [](void* out, int, char** values, char**) {
              *static_cast<std::string*>(out) += values[0] ? values[0] : "";
              return 0;
            },
            &check, &error) != SQLITE_OK) {
      std::string text = error ? error : "unknown error";
      sqlite3_free(error);
      return text;
    }
    return check == "ok" ? "" : check;
  }

  // Clearing the pointer makes a repeated call harmless, as when the destructor runs after Replace
  // has closed the handle.
  void CloseDb() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  // Runs a statement to its end and retries once after replacing a corrupt store. The bind
  // callback can therefore run twice and must give the same result each time. A Set that hits
  // corruption is saved in the new store, while a Get finds nothing there.
  void Run(const char* sql, const Binder& bind = {}, const Binder& row = {}) {
    for (int attempt = 0;; ++attempt) {
      const int rc = Execute(sql, bind, row);
      if (rc == SQLITE_OK || rc == SQLITE_DONE) return;
      // Other errors, such as a lock that outlasts the timeout, throw and leave the file where it
      // is.
      if ((rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) && attempt == 0) {
        Replace(sqlite3_errstr(rc));
        continue;  // the statement runs again on the empty store
      }
      throw std::runtime_error("Preferences: " + std::string(sqlite3_errstr(rc)) + " in " + path_.string());
    }
  }

  int Execute(const char* sql, const Binder& bind, const Binder& row) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
    // A failed prepare leaves the statement null, so there is nothing to finalize.
    if (rc != SQLITE_OK) return rc;
    if (bind) bind(statement);
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
      if (row) row(statement);
    // Finalized before returning, because sqlite3_close_v2 keeps a connection alive while it has
    // unfinalized statements, and Run may go on to replace the file.
    sqlite3_finalize(statement);
    return rc;
  }

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
};

// Recursive because a getter or setter holds it while OpenStore calls StorePath, which locks it
// again.
std::recursive_mutex gMutex;
std::optional<std::filesystem::path> gChosenPath;
std::unique_ptr<Store> gStore;

// Call with gMutex held: it creates the shared Store, and the reference is valid until UseStore or
// Close resets it.
Store& OpenStore() {
  if (!gStore) gStore = std::make_unique<Store>(Preferences::StorePath());
  return *gStore;
}

}  // namespace

std::filesystem::path Preferences::StorePath() {
  std::lock_guard lock(gMutex);
  return gChosenPath ? *gChosenPath : Application::PersistentDataPath() / "preferences.db";
}

void Preferences::UseStore(std::filesystem::path path) {
  std::lock_guard lock(gMutex);
  // Closes the old file first; the new one is not opened or created until a value is accessed.
  gStore.reset();
  gChosenPath = std::move(path);
}

void Preferences::Close() {
  std::lock_guard lock(gMutex);
  gStore.reset();
}

void Preferences::SetString(const std::string& key, const std::string& value) {
  std::lock_guard lock(gMutex);
  OpenStore().Set(key, ValueType::String, [&](sqlite3_stmt* s) {
    sqlite3_bind_text(s, 3, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  });
}

std::string Preferences::GetString(const std::string& key, const std::string& fallback) {
  std::lock_guard lock(gMutex);
  return OpenStore()
      .Get<std::string>(key, ValueType::String,
                        [](sqlite3_stmt* s) {
                          // The text is fetched before its length, since sqlite3_column_text may
                          // convert the value and sqlite3_column_bytes then counts the converted
                          // form. Using the byte count keeps embedded zero bytes.
                          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
                          return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 1)));
                        })
      .value_or(fallback);
}

void Preferences::SetInt(const std::string& key, int32_t value) {
  std::lock_guard lock(gMutex);
  OpenStore().Set(key, ValueType::Int, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value); });
}

int32_t Preferences::GetInt(const std::string& key, int32_t fallback) {
  std::lock_guard lock(gMutex);
  return OpenStore()
      .Get<int32_t>(key, ValueType::Int, [](sqlite3_stmt* s) { return sqlite3_column_int(s, 1); })
      .value_or(fallback);
}

void Preferences::SetFloat(const std::string& key, float value) {
  std::lock_guard lock(gMutex);
  // SQLite stores reals as doubles, and a finite float survives the widening and the cast back in
  // GetFloat unchanged.
  OpenStore().Set(key, ValueType::Float, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, value); });
}

float Preferences::GetFloat(const std::string& key, float fallback) {
  std::lock_guard lock(gMutex);
  return OpenStore()
      .Get<float>(key, ValueType::Float,
                  [](sqlite3_stmt* s) { return static_cast<float>(sqlite3_column_double(s, 1)); })
      .value_or(fallback);
}

// Looks at the key alone: it is true for a stored string even though GetInt on that key gives the
// fallback.
bool Preferences::HasKey(const std::string& key) {
  std::lock_guard lock(gMutex);
  return OpenStore().Has(key);
}

// Deleting a key that is not stored matches no row and is not an error.
void Preferences::DeleteKey(const std::string& key) {
  std::lock_guard lock(gMutex);
  OpenStore().Delete(key);
}

void Preferences::DeleteAll() {
  std::lock_guard lock(gMutex);
  OpenStore().DeleteAll();
}

void Preferences::Save() {
  std::lock_guard lock(gMutex);
  OpenStore().Checkpoint();
}

}  // namespace keelson::engine
