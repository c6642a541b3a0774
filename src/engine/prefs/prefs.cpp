#include "engine/prefs/prefs.h"

#include <sqlite3.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <variant>

#include "engine/core/log.h"
#include "engine/prefs/prefs_database.h"

// What the store does with bad ground, so a player never loses the game to a broken file:
// - a file that is not a database, or is corrupt, or is not shaped like our store, is renamed to
//   prefs.sqlite3.corrupt-N (with its journal files) and a new store is made in its place;
// - a folder we cannot create or write, or a file another process keeps locked, leaves the store
//   in memory for this run (whatever could be read from the file is kept);
// - a row whose type we do not know, or whose value does not match its type, is skipped and left
//   untouched in the file.
// Each of these says so in one log line. A flush that fails keeps its changes pending, so the next
// flush tries them again instead of dropping them.

namespace engine {
namespace {

namespace fs = std::filesystem;

using Value = std::variant<int, float, std::string>;

constexpr const char* kFileName = "prefs.sqlite3";
// The exact shape of our table; older or foreign files are checked against its columns on load.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, "
    "type TEXT NOT NULL CHECK(type IN ('int','float','string')), value NOT NULL)";
// Long enough to ride out a checkpoint of another connection, short enough not to freeze a frame
// for good when something holds the file.
constexpr int kBusyTimeoutMs = 200;

struct Store {
  std::map<std::string, Value, std::less<>> values;
  std::set<std::string, std::less<>> changed;
  std::set<std::string, std::less<>> deleted;
  bool wipe = false;  // DeleteAll() since the last flush: the file's rows go first
  bool saveAtFrameEnd = false;

  struct Saved {
    std::map<std::string, Value, std::less<>> values;
    std::set<std::string, std::less<>> changed, deleted;
    bool wipe = false;
  };
  std::optional<Saved> sandbox;

  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  std::string path;
  std::string memoryOnlyReason = "no store is open";  // why there is no file this run, for those who ask to save
};

Store& S() {
  static Store store;
  return store;
}

uint64_t gGeneration = 0;  // connections opened so far

std::string ErrorText(sqlite3* db, int rc) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return text.empty() ? sqlite3_errstr(rc) : text;
}

bool IsCorruption(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool IsLock(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void CloseDb(Store& s) {
  sqlite3_finalize(s.upsert);
  sqlite3_finalize(s.remove);
  s.upsert = s.remove = nullptr;
  if (s.db) sqlite3_close_v2(s.db);
  s.db = nullptr;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Outcome of trying one file.
enum class OpenResult { kOk, kCorrupt, kUnusable };

struct Attempt {
  OpenResult result = OpenResult::kOk;
  std::string reason;
};

Attempt Fail(OpenResult r, std::string reason) { return {r, std::move(reason)}; }

Attempt Classify(sqlite3* db, int rc, const std::string& what) {
  std::string reason = what + ": " + ErrorText(db, rc);
  if (IsCorruption(rc)) return Fail(OpenResult::kCorrupt, reason);
  if (IsLock(rc)) return Fail(OpenResult::kUnusable, "locked by another process (" + reason + ")");
  return Fail(OpenResult::kUnusable, reason);
}

bool ReadRow(sqlite3_stmt* st, const std::string& path, std::string& key, Value& value) {
  const unsigned char* k = sqlite3_column_text(st, 0);
  int keyLen = sqlite3_column_bytes(st, 0);
  key.assign(k ? reinterpret_cast<const char*>(k) : "", static_cast<size_t>(keyLen));
  const unsigned char* t = sqlite3_column_text(st, 1);
  std::string type = t ? reinterpret_cast<const char*>(t) : "";
  int storage = sqlite3_column_type(st, 2);

  if (type == "int" && storage == SQLITE_INTEGER) {
    sqlite3_int64 v = sqlite3_column_int64(st, 2);
    if (v >= INT32_MIN && v <= INT32_MAX) {
      value = static_cast<int>(v);
      return true;
    }
  } else if (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
    value = static_cast<float>(sqlite3_column_double(st, 2));
    return true;
  } else if (type == "string" && storage == SQLITE_TEXT) {
    const unsigned char* v = sqlite3_column_text(st, 2);
    value = std::string(reinterpret_cast<const char*>(v), static_cast<size_t>(sqlite3_column_bytes(st, 2)));
    return true;
  } else if (type != "int" && type != "float" && type != "string") {
    Log::Write("prefs: skipped key \"" + key + "\" in " + path + ": unknown type \"" + type + "\"");
    return false;
  }
  Log::Write("prefs: skipped key \"" + key + "\" in " + path + ": its value does not fit type \"" + type + "\"");
  return false;
}

// Opens and checks one file, loading its rows into `values`. On failure the connection is closed.
Attempt TryOpen(Store& s, const std::string& path, std::map<std::string, Value, std::less<>>& values) {
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    Attempt a = Classify(db, rc, "cannot open");
    sqlite3_close_v2(db);
    return a;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  s.db = db;

  // Every later step trusts the file, so look at all of it first; a store is a few pages.
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
  std::string verdict;
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const unsigned char* line = sqlite3_column_text(st, 0);
      if (verdict.empty() && line) verdict = reinterpret_cast<const char*>(line);
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc != SQLITE_OK) {
    Attempt a = Classify(db, rc, "check failed");
    CloseDb(s);
    return a;
  }
  if (verdict != "ok") {
    CloseDb(s);
    return Fail(OpenResult::kCorrupt, "integrity check: " + verdict);
  }

  // A database with a prefs table of another shape is somebody else's file. Find out before the
  // journal setting below rewrites its header, so the file set aside is the file we found.
  bool haveTable = false;
  rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    haveTable = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    sqlite3_finalize(st);
  }
  if (rc == SQLITE_OK && haveTable) {
    rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK && !IsLock(rc)) {
      std::string reason = "not a preference store: " + ErrorText(db, rc);
      CloseDb(s);
      return Fail(OpenResult::kCorrupt, reason);
    }
  }
  if (rc != SQLITE_OK) {
    Attempt a = Classify(db, rc, "cannot read");
    CloseDb(s);
    return a;
  }

  // Opened read-only (a write-protected file): read what is there, but we cannot keep anything.
  bool readOnly = sqlite3_db_readonly(db, "main") == 1;
  if (haveTable && !readOnly) {
    // A table of the right columns can still refuse every row (a further NOT NULL column, a
    // trigger): try one write and take it back, and set such a file aside like a foreign one rather
    // than failing every save of the run.
    if ((rc = sqlite3_exec(db, "SAVEPOINT probe", nullptr, nullptr, nullptr)) != SQLITE_OK) {
      Attempt a = Classify(db, rc, "cannot write");
      CloseDb(s);
      return a;
    }
    rc = sqlite3_exec(db, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(char(1) || 'varnok-probe', 'int', 0)",
                      nullptr, nullptr, nullptr);
    const std::string probeError = rc == SQLITE_OK ? "" : ErrorText(db, rc);
    const Attempt unwritable = rc == SQLITE_OK ? Attempt{} : Classify(db, rc, "cannot write");
    Exec(db, "ROLLBACK TO probe");
    Exec(db, "RELEASE probe");
    if ((rc & 0xff) == SQLITE_CONSTRAINT || (rc & 0xff) == SQLITE_ERROR || (rc & 0xff) == SQLITE_MISMATCH) {
      CloseDb(s);
      return Fail(OpenResult::kCorrupt, "not a preference store: its table refuses a row (" + probeError + ")");
    }
    if (rc != SQLITE_OK) {
      CloseDb(s);
      return unwritable;
    }
  }
  if (!readOnly) {
    // WAL with synchronous=NORMAL: a commit is in the operating system's hands before it returns,
    // so it survives the process being killed at any moment, without waiting for the disk on
    // every slider move. Where WAL is not possible, a rollback journal synced in full does the same.
    std::string mode;
    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      if ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* m = sqlite3_column_text(st, 0);
        mode = m ? reinterpret_cast<const char*>(m) : "";
        rc = SQLITE_OK;
      }
      sqlite3_finalize(st);
    }
    if (rc != SQLITE_OK) {
      Attempt a = Classify(db, rc, "cannot set the journal");
      CloseDb(s);
      return a;
    }
    Exec(db, mode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");

    rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      Attempt a = Classify(db, rc, "cannot create the table");
      CloseDb(s);
      return a;
    }
  }

  rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    Attempt a = Classify(db, rc, "cannot read");
    CloseDb(s);
    return a;
  }
  std::string key;
  Value value;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (ReadRow(st, path, key, value)) values[key] = value;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    Attempt a = Classify(db, rc, "cannot read");
    CloseDb(s);
    return a;
  }

  if (readOnly) {
    CloseDb(s);
    return Fail(OpenResult::kUnusable, "the file is read-only");
  }

  rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?, ?, ?)", -1, &s.upsert, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?", -1, &s.remove, nullptr);
  if (rc != SQLITE_OK) {
    Attempt a = Classify(db, rc, "cannot prepare writes");
    CloseDb(s);
    return a;
  }
  return {};
}

// prefs.sqlite3 -> prefs.sqlite3.corrupt-N, the first N not taken; journal files follow it, so a
// stale write-ahead log can never be replayed into the new store.
bool SetAside(const std::string& path, std::string& aside) {
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    std::string candidate = path + ".corrupt-" + std::to_string(n);
    if (fs::exists(candidate, ec)) continue;
    fs::rename(path, candidate, ec);
    if (ec) return false;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      std::error_code sideEc;
      if (fs::exists(path + suffix, sideEc)) fs::rename(path + suffix, candidate + suffix, sideEc);
    }
    aside = candidate;
    return true;
  }
  return false;
}

void ClearMemory(Store& s) {
  s.values.clear();
  s.changed.clear();
  s.deleted.clear();
  s.wipe = false;
}

void MarkChanged(Store& s, std::string_view key) {
  if (auto it = s.deleted.find(key); it != s.deleted.end()) s.deleted.erase(it);
  if (s.changed.find(key) == s.changed.end()) s.changed.emplace(key);
}

template <class T> void Put(std::string_view key, T value) {
  Store& s = S();
  auto it = s.values.find(key);
  if (it == s.values.end()) {
    s.values.emplace(std::string(key), Value(std::move(value)));
  } else {
    it->second = std::move(value);
  }
  MarkChanged(s, key);
}

template <class T> const T* Find(std::string_view key) {
  Store& s = S();
  auto it = s.values.find(key);
  if (it == s.values.end()) return nullptr;
  return std::get_if<T>(&it->second);
}

int BindValue(sqlite3_stmt* st, const Value& v) {
  if (const int* i = std::get_if<int>(&v)) {
    sqlite3_bind_text(st, 2, "int", -1, SQLITE_STATIC);
    return sqlite3_bind_int(st, 3, *i);
  }
  if (const float* f = std::get_if<float>(&v)) {
    sqlite3_bind_text(st, 2, "float", -1, SQLITE_STATIC);
    return sqlite3_bind_double(st, 3, *f);
  }
  const std::string& str = std::get<std::string>(v);
  sqlite3_bind_text(st, 2, "string", -1, SQLITE_STATIC);
  return sqlite3_bind_text(st, 3, str.data(), static_cast<int>(str.size()), SQLITE_STATIC);
}

int RunKeyed(sqlite3_stmt* st, const std::string& key) {
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  return sqlite3_step(st);
}

// The rows of a store that cannot be opened for writing (a read-only data folder, where a
// write-ahead log cannot even be read without a file beside it): read as an unchanging file.
bool ReadUnchanging(const std::string& path, std::map<std::string, Value, std::less<>>& values) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static const char* hex = "0123456789ABCDEF";
      uri += '%';
      uri += hex[(c >> 4) & 0xF];
      uri += hex[c & 0xF];
    } else {
      uri += c;
    }
  }
  uri += "?immutable=1";
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_stmt* st = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
  std::map<std::string, Value, std::less<>> read;
  if (rc == SQLITE_OK) {
    std::string key;
    Value value;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      if (ReadRow(st, path, key, value)) read[key] = value;
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  sqlite3_finalize(st);
  sqlite3_close_v2(db);
  if (rc != SQLITE_OK) return false;
  values = std::move(read);
  return true;
}

// SQLite takes a file shorter than a page for an empty store and would quietly start over in it.
// No store of ours is shorter than a database header: such a file is broken and set aside; an
// empty one holds nothing to keep and becomes the new store, with a log line.
constexpr uintmax_t kSmallestStore = 100;

}  // namespace

void Prefs::Open(const std::string& dataDir) {
  Close();
  Store& s = S();
  if (dataDir.empty()) {
    s.memoryOnlyReason = "no data folder was given";
    Log::Write("prefs: no data folder given; preferences are kept in memory only for this run");
    return;
  }
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec || !fs::is_directory(dataDir, ec)) {
    s.memoryOnlyReason = "cannot use the data folder " + dataDir + " (" + (ec ? ec.message() : "not a folder") + ")";
    Log::Write("prefs: " + s.memoryOnlyReason + "; preferences are kept in memory only for this run");
    return;
  }
  std::string path = (fs::path(dataDir) / kFileName).string();

  std::map<std::string, Value, std::less<>> loaded;
  Attempt a;
  const uintmax_t size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : kSmallestStore;
  if (!ec && size > 0 && size < kSmallestStore) {
    a = Fail(OpenResult::kCorrupt, "only " + std::to_string(size) + " bytes, too short to be a store");
  } else {
    if (!ec && size == 0) Log::Write("prefs: " + path + " is empty; a new store is made in it");
    a = TryOpen(s, path, loaded);
  }
  if (a.result == OpenResult::kCorrupt) {
    std::string aside;
    if (!SetAside(path, aside)) {
      s.memoryOnlyReason = path + " is unusable (" + a.reason + ") and could not be moved aside";
      Log::Write("prefs: " + path + " is unusable (" + a.reason +
                 ") and could not be moved aside; preferences are kept in memory only for this run");
      return;
    }
    Log::Write("prefs: " + path + " is unusable (" + a.reason + "); moved it to " + aside + " and started a new store");
    loaded.clear();
    a = TryOpen(s, path, loaded);
  }
  if (a.result != OpenResult::kOk && loaded.empty() && fs::is_regular_file(path, ec) && ReadUnchanging(path, loaded)) {
    s.memoryOnlyReason = "cannot write to " + path + " (" + a.reason + ")";
    Log::Write("prefs: " + s.memoryOnlyReason +
               "; its saved values are read, and preferences are kept in memory only for this run");
    s.values = std::move(loaded);
    return;
  }
  if (a.result != OpenResult::kOk) {
    s.memoryOnlyReason = "cannot keep preferences in " + path + " (" + a.reason + ")";
    Log::Write("prefs: " + s.memoryOnlyReason + "; preferences are kept in memory only for this run");
    // What we managed to read is still the player's: keep it for this run.
    s.values = std::move(loaded);
    return;
  }
  s.values = std::move(loaded);
  s.path = path;
  ++gGeneration;
}

void Prefs::OpenInMemory() {
  Close();
  S().memoryOnlyReason = "the store was opened in memory";
}

void Prefs::Close() {
  Store& s = S();
  EndSandbox();
  if (s.db) Save();
  CloseDb(s);
  s.path.clear();
  s.memoryOnlyReason = "no store is open";
  ClearMemory(s);
}

bool Prefs::persistent() { return S().db != nullptr; }

int Prefs::GetInt(std::string_view key, int defaultValue) {
  const int* v = Find<int>(key);
  return v ? *v : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
  const float* v = Find<float>(key);
  return v ? *v : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
  const std::string* v = Find<std::string>(key);
  return v ? *v : std::string(defaultValue);
}

void Prefs::SetInt(std::string_view key, int value) { Put(key, value); }
void Prefs::SetFloat(std::string_view key, float value) { Put(key, value); }
void Prefs::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }

bool Prefs::HasKey(std::string_view key) { return S().values.find(key) != S().values.end(); }

void Prefs::DeleteKey(std::string_view key) {
  Store& s = S();
  auto it = s.values.find(key);
  if (it == s.values.end()) return;
  s.values.erase(it);
  if (auto c = s.changed.find(key); c != s.changed.end()) s.changed.erase(c);
  // After a DeleteAll the file's rows go anyway; otherwise the row must be removed by name.
  if (!s.wipe) s.deleted.emplace(key);
}

void Prefs::DeleteAll() {
  Store& s = S();
  ClearMemory(s);
  s.wipe = true;
}

void Prefs::BeginSandbox() {
  Store& s = S();
  if (s.sandbox) return;
  s.sandbox = Store::Saved{s.values, s.changed, s.deleted, s.wipe};
}

void Prefs::EndSandbox() {
  Store& s = S();
  if (!s.sandbox) return;
  s.values = std::move(s.sandbox->values);
  s.changed = std::move(s.sandbox->changed);
  s.deleted = std::move(s.sandbox->deleted);
  s.wipe = s.sandbox->wipe;
  s.sandbox.reset();
}

bool Prefs::sandboxed() { return S().sandbox.has_value(); }

sqlite3* PrefsDatabase() { return S().db; }

uint64_t PrefsDatabaseGeneration() { return gGeneration; }

void Prefs::SaveAtFrameEnd() { S().saveAtFrameEnd = true; }

bool Prefs::saveAtFrameEndWanted() { return S().saveAtFrameEnd; }

bool Prefs::Save() {
  std::string why;
  return Save(why);
}

bool Prefs::Save(std::string& why) { return SavePrefsWith({}, why); }

std::string Prefs::memoryOnlyReason() { return S().db ? std::string() : S().memoryOnlyReason; }

bool SavePrefsWith(const std::function<bool(sqlite3*, std::string&)>& alongside, std::string& why) {
  Store& s = S();
  why.clear();
  // Whatever its outcome, this save answers the request: a file that refuses a flush is not
  // retried every frame, only at the next save asked for.
  s.saveAtFrameEnd = false;
  // Nothing of a sandbox reaches the file; what was pending before it waits for its end.
  if (s.sandbox) return !alongside;
  if (!s.db) {
    // In memory there is nowhere to write: the store already said so when it opened.
    s.changed.clear();
    s.deleted.clear();
    s.wipe = false;
    return !alongside;
  }
  if (s.changed.empty() && s.deleted.empty() && !s.wipe && !alongside) return true;

  int rc = sqlite3_exec(s.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    why = ErrorText(s.db, rc);
    Log::Write("prefs: could not save to " + s.path + " (" + why + "); will try again at the next save");
    return false;
  }

  std::string failure;
  std::vector<std::string> rejected;  // keys the file refuses outright; retrying cannot help
  if (s.wipe && sqlite3_exec(s.db, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK)
    failure = ErrorText(s.db, sqlite3_errcode(s.db));
  for (auto it = s.deleted.begin(); failure.empty() && it != s.deleted.end(); ++it) {
    rc = RunKeyed(s.remove, *it);
    if (rc != SQLITE_DONE) failure = ErrorText(s.db, rc);
  }
  for (auto it = s.changed.begin(); failure.empty() && it != s.changed.end(); ++it) {
    auto v = s.values.find(*it);
    if (v == s.values.end()) continue;
    sqlite3_reset(s.upsert);
    sqlite3_bind_text(s.upsert, 1, it->data(), static_cast<int>(it->size()), SQLITE_STATIC);
    BindValue(s.upsert, v->second);
    rc = sqlite3_step(s.upsert);
    if ((rc & 0xff) == SQLITE_CONSTRAINT) {
      // A NaN float binds as NULL and the column is NOT NULL. One bad value must not keep every
      // other change out of the file forever, so this key stays in memory only.
      rejected.push_back(*it);
    } else if (rc != SQLITE_DONE) {
      failure = ErrorText(s.db, rc);
    }
  }
  sqlite3_reset(s.upsert);
  sqlite3_reset(s.remove);
  sqlite3_clear_bindings(s.upsert);

  if (failure.empty() && alongside && !alongside(s.db, failure) && failure.empty()) failure = "not written";
  if (failure.empty()) {
    rc = sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) failure = ErrorText(s.db, rc);
  }
  if (!failure.empty()) {
    Exec(s.db, "ROLLBACK");
    why = failure;
    Log::Write("prefs: could not save to " + s.path + " (" + failure + "); will try again at the next save");
    return false;
  }

  s.changed.clear();
  s.deleted.clear();
  s.wipe = false;
#ifdef __EMSCRIPTEN__
  // In the page the data folder is memory kept in the browser's storage: a commit is kept only
  // once the folder is written back, which the page does without holding up the frame.
  EM_ASM({ if (Module.varnokSyncData) Module.varnokSyncData(); });
#endif
  for (const std::string& key : rejected) {
    Log::Write("prefs: key \"" + key + "\" was not saved: its value cannot be stored (" +
               (std::holds_alternative<float>(s.values[key]) ? "not a number" : "rejected by the file") + ")");
  }
  if (!rejected.empty()) why = "key \"" + rejected.front() + "\" holds a value the file cannot store";
  // What rode along is in the file either way; only the refused keys are left out.
  return rejected.empty() || alongside;
}

}  // namespace engine
