#pragma once
// Looks at and crafts preference files behind the store's back, so tests check what really is on
// disk rather than what the store believes it wrote.
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

namespace prefstest {

struct StoredRow {
  std::string type;     // the type column
  std::string storage;  // typeof(value): integer, real, text, ...
  std::string value;    // the value as text
};

// Reads one row straight from the file; nullopt when the key has no row or the file cannot be read.
std::optional<StoredRow> ReadStoredRow(const std::string& dbPath, const std::string& key);
// Every key with a row in the file, in key order.
std::vector<std::string> StoredKeys(const std::string& dbPath);
// Runs SQL on the file with a connection of its own; fails the test on error.
void ExecOnFile(const std::string& dbPath, const std::string& sql);

// A connection that holds the file's write lock until it is dropped.
class FileLock {
 public:
  // exclusive: also keeps readers out (rollback-journal files only).
  FileLock(const std::string& dbPath, bool exclusive);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

std::string MakeTempFolder();
void RemoveFolder(const std::string& path);
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace prefstest
