/*
 * Keeps rows of named, typed columns in an SQLite table beside the preferences, or in a plain list
 * when there is no connection. Callers pass and receive rows as JSON objects; the column list
 * given at construction drives the SQL text, the binding and the reading back. Db() comes before
 * any SQL on the table, since it creates or extends the table once per connection. Inserting goes
 * through the preference store's own transaction, while reads query the connection directly. Both
 * kinds of storage put rows in the same order, with the id settling ties.
 */
#include "engine/prefs/record_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <set>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/prefs/prefs_database.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Used only inside asserts, hence the attribute for builds that drop them. The cast matters
// because isalnum is undefined for a negative char.
[[maybe_unused]] bool IsIdentifier(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

const char* SqlType(RecordColumn::Type t) {
  switch (t) {
    case RecordColumn::Type::Int: return "INTEGER";
    case RecordColumn::Type::Real: return "REAL";
    case RecordColumn::Type::Text: return "TEXT";
  }
  return "TEXT";
}

// An optional column needs its default here: SQLite refuses to add a NOT NULL column to an
// existing table without one. An optional Int gives "INTEGER NOT NULL DEFAULT 0".
std::string Definition(const RecordColumn& c) {
  std::string d = std::string(SqlType(c.type)) + " NOT NULL";
  if (!c.required) d += c.type == RecordColumn::Type::Text ? " DEFAULT ''" : " DEFAULT 0";
  return d;
}

// Matches the defaults in Definition(), so a value left out of a new row equals what an old row
// shows for an added column.
Json DefaultOf(const RecordColumn& c) {
  switch (c.type) {
    case RecordColumn::Type::Int: return int64_t{0};
    case RecordColumn::Type::Real: return 0.0;
    case RecordColumn::Type::Text: return std::string();
  }
  return nullptr;
}

// A value of the wrong kind is stored as 0 or empty text instead of failing, and a fraction bound
// to an Int column is cut: 2.9 becomes 2.
void Bind(sqlite3_stmt* st, int at, const RecordColumn& c, const Json& v) {
  switch (c.type) {
    case RecordColumn::Type::Int: sqlite3_bind_int64(st, at, v.is_number() ? v.get<int64_t>() : 0); break;
    case RecordColumn::Type::Real: sqlite3_bind_double(st, at, v.is_number() ? v.get<double>() : 0.0); break;
    case RecordColumn::Type::Text: {
      const std::string s = v.is_string() ? v.get<std::string>() : std::string();
      // SQLITE_TRANSIENT makes SQLite take its own copy, needed because `s` is gone before the
      // statement is stepped.
      sqlite3_bind_text(st, at, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      break;
    }
  }
}

Json Read(sqlite3_stmt* st, int col, RecordColumn::Type t) {
  switch (t) {
    case RecordColumn::Type::Int: return static_cast<int64_t>(sqlite3_column_int64(st, col));
    case RecordColumn::Type::Real: return sqlite3_column_double(st, col);
    case RecordColumn::Type::Text: {
      const unsigned char* s = sqlite3_column_text(st, col);
      return s ? std::string(reinterpret_cast<const char*>(s), static_cast<size_t>(sqlite3_column_bytes(st, col)))
               : std::string();
    }
  }
  return nullptr;
}

}  // namespace

RecordTable::RecordTable(std::string name, std::vector<RecordColumn> columns, std::vector<RecordOrder> order)
    : name_(std::move(name)), columns_(std::move(columns)), order_(std::move(order)) {
  // The names are the game's own constants and go into SQL as they are: anything else is a bug.
  assert(IsIdentifier(name_));
  // "id" is reserved for the key that Db() puts in every table and that rows carry beside their
  // columns.
  for ([[maybe_unused]] const RecordColumn& c : columns_) assert(IsIdentifier(c.name) && c.name != "id");
  for ([[maybe_unused]] const RecordOrder& o : order_) assert(Column(o.column));
}

const RecordColumn* RecordTable::Column(const std::string& name) const {
  for (const RecordColumn& c : columns_)
    if (c.name == name) return &c;
  return nullptr;
}

// Returns the connection with the table ready, or null when there is no file or the table could
// not be prepared. Comparing generations limits the setup to once per connection, even if a new
// one reuses the old address.
sqlite3* RecordTable::Db() {
  sqlite3* db = PrefsDatabase();
  if (!db || PrefsDatabaseGeneration() == prepared_) return db;
  std::string create = "CREATE TABLE IF NOT EXISTS " + name_ + "(id INTEGER PRIMARY KEY AUTOINCREMENT";
  for (const RecordColumn& c : columns_) create += ", " + c.name + " " + Definition(c);
  create += ")";
  if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    Log::Write(name_ + ": cannot make the " + name_ + " table: " + sqlite3_errmsg(db));
    return nullptr;
  }
  // A file made by an older build may lack the optional columns; its old rows read them as the
  // defaults.
  std::set<std::string> have;
  sqlite3_stmt* st = nullptr;
  const std::string info = "PRAGMA table_info(" + name_ + ")";
  if (sqlite3_prepare_v2(db, info.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW)
      if (const unsigned char* n = sqlite3_column_text(st, 1)) have.insert(reinterpret_cast<const char*>(n));
  }
  sqlite3_finalize(st);
  for (const RecordColumn& c : columns_) {
    // Required columns have no default, so they cannot be added to an existing table and are
    // passed over.
    if (c.required || have.count(c.name)) continue;
    const std::string sql = "ALTER TABLE " + name_ + " ADD COLUMN " + c.name + " " + Definition(c);
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      Log::Write(name_ + ": cannot add the column " + c.name + ": " + sqlite3_errmsg(db));
      return nullptr;
    }
  }
  // Set only after every step worked, so a failed setup is tried again on the next call.
  prepared_ = PrefsDatabaseGeneration();
  return db;
}

// Sorts the better row first. With a descending column, 50 against 40 tests 40 < 50, so the 50
// leads; on equal values the next column decides, and finally the lower, earlier id.
bool RecordTable::Better(const Row& a, const Row& b) const {
  for (const RecordOrder& o : order_) {
    const Json& x = a[o.column];
    const Json& y = b[o.column];
    if (x != y) return o.descending ? y < x : x < y;
  }
  return a["id"].get<int64_t>() < b["id"].get<int64_t>();
}

bool RecordTable::Add(const Row& row, int64_t& id, std::string& why) {
  if (Prefs::sandboxed()) return false;
  Row full = Json::object();
  // Builds a complete row: missing columns get their default, and keys that name no column are
  // dropped.
  for (const RecordColumn& c : columns_) full[c.name] = row.contains(c.name) ? row[c.name] : DefaultOf(c);
  sqlite3* db = Db();
  if (!db) {
    full["id"] = ++lastId_;
    memory_.push_back(full);
    id = lastId_;
    return true;
  }
  // Columns a and b of table t give "INSERT INTO t(a, b) VALUES(?, ?)"; values are bound, never
  // pasted into the text.
  std::string sql = "INSERT INTO " + name_ + "(", values = "VALUES(";
  for (size_t i = 0; i < columns_.size(); ++i) {
    sql += (i ? ", " : "") + columns_[i].name;
    values += i ? ", ?" : "?";
  }
  sql += ") " + values + ")";
  int64_t got = 0;
  auto insert = [&](sqlite3* conn, std::string& error) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(conn, sql.c_str(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      for (size_t i = 0; i < columns_.size(); ++i)
        Bind(st, static_cast<int>(i) + 1, columns_[i], full[columns_[i].name]);
      rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    // An insert yields no rows, so success is SQLITE_DONE; a failed prepare lands here too.
    if (rc != SQLITE_DONE) {
      error = sqlite3_errmsg(conn);
      return false;
    }
    got = sqlite3_last_insert_rowid(conn);
    return true;
  };
  if (!SavePrefsWith(insert, why)) return false;
  // The caller's id changes only once the transaction has been kept.
  id = got;
  return true;
}

// A null `column` means no filter, and a negative `limit` means no limit; a limit of 0 gives no
// rows.
std::vector<RecordTable::Row> RecordTable::Select(const std::string* column, const Json& value, int limit) {
  std::vector<Row> out;
  if (!PrefsDatabase()) {
    for (const Row& r : memory_)
      if (!column || r[*column] == value) out.push_back(r);
    std::sort(out.begin(), out.end(), [this](const Row& a, const Row& b) { return Better(a, b); });
    // Cut after sorting, so the best rows are the ones that stay.
    if (limit >= 0 && out.size() > static_cast<size_t>(limit)) out.resize(static_cast<size_t>(limit));
    return out;
  }
  sqlite3* db = Db();
  if (!db) return out;
  std::string sql = "SELECT id";
  for (const RecordColumn& c : columns_) sql += ", " + c.name;
  sql += " FROM " + name_;
  const RecordColumn* where = column ? Column(*column) : nullptr;
  if (column && !where) return out;
  if (where) sql += " WHERE " + where->name + " = ?";
  sql += " ORDER BY ";
  for (const RecordOrder& o : order_) sql += o.column + (o.descending ? " DESC, " : " ASC, ");
  // The same tie-break as Better(), which keeps equal rows in a fixed order.
  sql += "id ASC";
  if (limit >= 0) sql += " LIMIT ?";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    Log::Write(name_ + ": cannot read: " + sqlite3_errmsg(db));
    return out;
  }
  // Parameters count from 1: with a filter the limit is number 2, without one it is number 1.
  int at = 1;
  if (where) Bind(st, at++, *where, value);
  if (limit >= 0) sqlite3_bind_int(st, at, limit);
  while (sqlite3_step(st) == SQLITE_ROW) {
    Row r = Json::object();
    r["id"] = static_cast<int64_t>(sqlite3_column_int64(st, 0));
    for (size_t i = 0; i < columns_.size(); ++i) r[columns_[i].name] = Read(st, static_cast<int>(i) + 1, columns_[i].type);
    out.push_back(std::move(r));
  }
  sqlite3_finalize(st);
  return out;
}

std::vector<RecordTable::Row> RecordTable::All(int limit) { return Select(nullptr, nullptr, limit); }

std::vector<RecordTable::Row> RecordTable::Where(const std::string& column, const Json& value, int limit) {
  return Select(&column, value, limit);
}

int64_t RecordTable::Count() {
  sqlite3* db = Db();
  if (!db) return static_cast<int64_t>(memory_.size());
  sqlite3_stmt* st = nullptr;
  int64_t n = 0;
  const std::string sql = "SELECT COUNT(*) FROM " + name_;
  // Stepping happens only after a successful prepare; on failure the count stays 0.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return n;
}

// Values from the file come sorted, those from memory in the order first seen. An unknown column
// gives an empty list before any SQL is built.
std::vector<Json> RecordTable::Distinct(const std::string& column) {
  std::vector<Json> out;
  const RecordColumn* c = Column(column);
  if (!c) return out;
  sqlite3* db = Db();
  if (!db) {
    for (const Row& r : memory_)
      if (std::find(out.begin(), out.end(), r[column]) == out.end()) out.push_back(r[column]);
    return out;
  }
  sqlite3_stmt* st = nullptr;
  const std::string sql = "SELECT DISTINCT " + c->name + " FROM " + name_ + " ORDER BY " + c->name;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(Read(st, 0, c->type));
  sqlite3_finalize(st);
  return out;
}

// Ids in memory start from 1 again, and clearing `prepared_` makes the next Db() check the table
// anew.
void RecordTable::ResetMemory() {
  memory_.clear();
  lastId_ = 0;
  prepared_ = 0;
}

}  // namespace engine
