/*
 * Keeps finished runs in the `records` table of the store's SQLite file, or in a vector in memory
 * when the store has no connection. Db() hands out the connection once the table and its columns
 * are in place; Add, Count and Levels turn to the memory rows when it returns null. Add passes its
 * insert to SavePrefsWith, while Best and All read through Query. The file sorts by kOrder and
 * memory by Better, so a change to one order must be made in the other.
 */
#include "engine/prefs/run_records.h"

#include <sqlite3.h>

#include <algorithm>
#include <set>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/prefs/prefs.h"
#include "engine/prefs/prefs_database.h"

namespace engine {
namespace {

// An existing table is left as it is, whatever columns it has, which is why Db() completes them
// afterwards. AUTOINCREMENT keeps SQLite from giving a deleted row's id to a new one.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS records(id INTEGER PRIMARY KEY AUTOINCREMENT, level TEXT NOT NULL, "
    "truck INTEGER NOT NULL DEFAULT 0, seconds REAL NOT NULL, cargo REAL NOT NULL DEFAULT 0, "
    "stars INTEGER NOT NULL DEFAULT 0, continues INTEGER NOT NULL DEFAULT 0, date TEXT NOT NULL DEFAULT '', "
    "replay TEXT NOT NULL DEFAULT '')";
// Columns a file made by an older build may lack, with what they read as for its old rows.
struct Column {
  const char* name;
  const char* definition;
};
// SQLite refuses to add a NOT NULL column without a non-null default, so each definition carries
// one. A new column belongs here and in kCreate, in Add's insert, and in the two SELECT lists with
// Query's reads.
constexpr Column kColumns[] = {
    {"truck", "INTEGER NOT NULL DEFAULT 0"}, {"cargo", "REAL NOT NULL DEFAULT 0"},
    {"stars", "INTEGER NOT NULL DEFAULT 0"}, {"continues", "INTEGER NOT NULL DEFAULT 0"},
    {"date", "TEXT NOT NULL DEFAULT ''"},    {"replay", "TEXT NOT NULL DEFAULT ''"},
};
// Three stars in 70 s come before two stars in 50 s; time counts only between equal stars. The
// leading space matters because this is appended straight to a SELECT.
constexpr const char* kOrder = " ORDER BY stars DESC, seconds ASC, date ASC, id ASC";

struct Memory {
  std::vector<RunRecord> rows;
  int64_t lastId = 0;
  uint64_t prepared = 0;  // the connection the table was last checked on, by generation
};

// Built on the first call, so it does not depend on the order in which statics of different source
// files are initialised.
Memory& M() {
  static Memory m;
  return m;
}

// Ids differ between rows, so no two compare equal and std::sort, which is not stable, still gives
// one definite order.
bool Better(const RunRecord& a, const RunRecord& b) {
  if (a.stars != b.stars) return a.stars > b.stars;
  if (a.seconds != b.seconds) return a.seconds < b.seconds;
  if (a.date != b.date) return a.date < b.date;
  return a.id < b.id;
}

// The file's connection with the table ready, or null for the in-memory records.
sqlite3* Db() {
  sqlite3* db = PrefsDatabase();
  // The table is checked once per connection: a store opened again under a new generation goes
  // through the steps below again.
  if (!db || PrefsDatabaseGeneration() == M().prepared) return db;
  if (sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK) {
    Log::Write(std::string("records: cannot make the records table: ") + sqlite3_errmsg(db));
    return nullptr;
  }
  std::set<std::string> have;
  sqlite3_stmt* st = nullptr;
  // table_info gives one row per column of the table, with the column's name at index 1.
  if (sqlite3_prepare_v2(db, "PRAGMA table_info(records)", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW)
      if (const unsigned char* n = sqlite3_column_text(st, 1)) have.insert(reinterpret_cast<const char*>(n));
  }
  // Finalizing a null statement does nothing, so this also holds when the prepare failed.
  sqlite3_finalize(st);
  for (const Column& c : kColumns) {
    if (have.count(c.name)) continue;
    // SQL parameters cannot stand for names or definitions, so the text is joined from the
    // constants in kColumns.
    const std::string sql = std::string("ALTER TABLE records ADD COLUMN ") + c.name + " " + c.definition;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      Log::Write(std::string("records: cannot add the column ") + c.name + ": " + sqlite3_errmsg(db));
      return nullptr;
    }
  }
  // Set only when the table is complete, so after a failure above the next call tries again.
  M().prepared = PrefsDatabaseGeneration();
  return db;
}

// The text is fetched before its byte count, so the count is that of the UTF-8 form. A NULL value
// reads as an empty string.
std::string Text(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, col)))
           : std::string();
}

// Columns are read by position, so any SELECT given here must list them from id to replay in this
// order. A failed prepare is logged and gives an empty list.
std::vector<RunRecord> Query(const char* sql, std::string_view level, int limit) {
  std::vector<RunRecord> out;
  sqlite3* db = Db();
  if (!db) return out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    Log::Write(std::string("records: cannot read: ") + sqlite3_errmsg(db));
    return out;
  }
  // Best's SQL has two placeholders, level and limit. All's has none, so its arguments are
  // ignored.
  if (sqlite3_bind_parameter_count(st) >= 2) {
    sqlite3_bind_text(st, 1, level.data(), static_cast<int>(level.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, limit);
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    RunRecord r;
    r.id = sqlite3_column_int64(st, 0);
    r.level = Text(st, 1);
    r.truck = sqlite3_column_int(st, 2);
    r.seconds = sqlite3_column_double(st, 3);
    r.cargo = static_cast<float>(sqlite3_column_double(st, 4));
    r.stars = sqlite3_column_int(st, 5);
    r.continues = sqlite3_column_int(st, 6);
    r.date = Text(st, 7);
    r.replay = Text(st, 8);
    out.push_back(std::move(r));
  }
  sqlite3_finalize(st);
  return out;
}

}  // namespace

// Sets r.id only when the run was kept. A sandboxed store refuses it without a log line.
bool RunRecords::Add(RunRecord& r) {
  if (Prefs::sandboxed()) return false;
  sqlite3* db = Db();
  if (!db) {
    Memory& m = M();
    // The first id is 1. It is set before the copy is stored, so the row in memory carries it too.
    r.id = ++m.lastId;
    m.rows.push_back(r);
    return true;
  }
  // The record and the progress of the same finish (stars, unlocks, coins, still pending in the
  // store) go in one transaction: a kill at any moment never leaves a record whose progress is lost.
  int64_t id = 0;
  // The id goes to a local first: if SavePrefsWith fails after the insert has run, r still has its
  // old id.
  auto insert = [&r, &id](sqlite3* conn, std::string& error) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(conn,
                                "INSERT INTO records(level, truck, seconds, cargo, stars, continues, date, replay) "
                                "VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
                                -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(st, 1, r.level.data(), static_cast<int>(r.level.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 2, r.truck);
      sqlite3_bind_double(st, 3, r.seconds);
      sqlite3_bind_double(st, 4, r.cargo);
      sqlite3_bind_int(st, 5, r.stars);
      sqlite3_bind_int(st, 6, r.continues);
      sqlite3_bind_text(st, 7, r.date.data(), static_cast<int>(r.date.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 8, r.replay.data(), static_cast<int>(r.replay.size()), SQLITE_TRANSIENT);
      rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    // A failed prepare leaves its own error code in rc, so this one test covers both the prepare
    // and the step.
    if (rc != SQLITE_DONE) {
      error = sqlite3_errmsg(conn);
      return false;
    }
    id = sqlite3_last_insert_rowid(conn);
    return true;
  };
  std::string why;
  if (!SavePrefsWith(insert, why)) {
    Log::Write("records: could not keep the run of " + r.level + ": " + why);
    return false;
  }
  r.id = id;
  return true;
}

std::vector<RunRecord> RunRecords::Best(std::string_view level, int limit) {
  if (!PrefsDatabase()) {
    std::vector<RunRecord> out;
    for (const RunRecord& r : M().rows)
      if (r.level == level) out.push_back(r);
    // Sorting comes before the cut: with five runs and a limit of 3, the three best stay.
    std::sort(out.begin(), out.end(), Better);
    if (out.size() > static_cast<size_t>(std::max(0, limit))) out.resize(static_cast<size_t>(std::max(0, limit)));
    return out;
  }
  const std::string sql =
      std::string(
          "SELECT id, level, truck, seconds, cargo, stars, continues, date, replay FROM records WHERE level = ?") +
      kOrder + " LIMIT ?";
  return Query(sql.c_str(), level, limit);
}

std::vector<RunRecord> RunRecords::All() {
  if (!PrefsDatabase()) {
    // Sorts a copy, because Levels relies on the stored rows keeping the order they came in.
    std::vector<RunRecord> out = M().rows;
    std::sort(out.begin(), out.end(), Better);
    return out;
  }
  const std::string sql =
      std::string("SELECT id, level, truck, seconds, cargo, stars, continues, date, replay FROM records") + kOrder;
  return Query(sql.c_str(), {}, 0);
}

std::optional<RunRecord> RunRecords::BestOf(std::string_view level) {
  auto best = Best(level, 1);
  if (best.empty()) return std::nullopt;
  return best.front();
}

// A failed prepare or step gives 0.
int64_t RunRecords::Count() {
  sqlite3* db = Db();
  if (!db) return static_cast<int64_t>(M().rows.size());
  sqlite3_stmt* st = nullptr;
  int64_t n = 0;
  if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM records", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return n;
}

// Runs on levels b, a, b give b, a from memory (first seen first) and a, b from the file (sorted).
std::vector<std::string> RunRecords::Levels() {
  std::vector<std::string> out;
  sqlite3* db = Db();
  if (!db) {
    std::set<std::string> seen;
    for (const RunRecord& r : M().rows)
      if (seen.insert(r.level).second) out.push_back(r.level);
    return out;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT DISTINCT level FROM records ORDER BY level", -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(Text(st, 0));
  sqlite3_finalize(st);
  return out;
}

// Empties the memory rows, restarts their ids at 1 and forgets which connection was checked. Rows
// in the file are untouched.
void RunRecords::ResetStatics() { M() = Memory{}; }

VARNOK_STATICS(RunRecords) { s.Reset(&RunRecords::ResetStatics); }

}  // namespace engine
