/*
 * Gives the preference tests their own view of a store file, separate from the store under test.
 * The row readers and ExecOnFile each open a SQLite connection, do one job and close it again, so
 * they hold no lock between calls. FileLock keeps its connection open instead, because its lock
 * lasts only as long as the transaction on it. Reading treats a file that cannot be opened as
 * having no rows, while ExecOnFile and FileLock may create the file and fail the test on an error.
 */
#include "prefs_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace prefstest {

namespace {

sqlite3* OpenRaw(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, so it has to be closed here too;
    // closing null does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

std::string Text(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  // The text is fetched before its length because fetching may convert the value, and the length
  // must be that of the converted text. A NULL column gives an empty string.
  return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, col)) : std::string();
}

}  // namespace

std::optional<StoredRow> ReadStoredRow(const std::string& dbPath, const std::string& key) {
  sqlite3* db = OpenRaw(dbPath, SQLITE_OPEN_READONLY);
  if (!db) return std::nullopt;
  std::optional<StoredRow> row;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT type, typeof(value), value FROM prefs WHERE key = ?", -1, &st, nullptr) ==
      SQLITE_OK) {
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) row = StoredRow{Text(st, 0), Text(st, 1), Text(st, 2)};
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return row;
}

std::vector<std::string> StoredKeys(const std::string& dbPath) {
  std::vector<std::string> keys;
  sqlite3* db = OpenRaw(dbPath, SQLITE_OPEN_READONLY);
  if (!db) return keys;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key FROM prefs ORDER BY key", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) keys.push_back(Text(st, 0));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return keys;
}

void ExecOnFile(const std::string& dbPath, const std::string& sql) {
  sqlite3* db = OpenRaw(dbPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_NE(db, nullptr) << dbPath;
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The message is copied and the connection closed before the assertion, which returns from the
  // function when it fails.
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << message;
}

FileLock::FileLock(const std::string& dbPath, bool exclusive) {
  db_ = OpenRaw(dbPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_NE(db_, nullptr);
  if (!db_) return;
  // Both forms take their lock at once; a plain BEGIN would hold nothing until its first
  // statement.
  EXPECT_EQ(sqlite3_exec(db_, exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db_);
}

FileLock::~FileLock() {
  if (!db_) return;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db_);
}

std::string MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "varnok-prefs-XXXXXX").string();
  // mkdtemp replaces the X's in place, so afterwards the pattern holds the real folder name.
  char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  return pattern;
}

void RemoveFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace prefstest
