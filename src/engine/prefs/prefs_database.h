#pragma once
// The store's open SQLite connection, for the tables that live beside `prefs` in the same file
// (the run records). Null when the store is in memory.
#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;

namespace engine {
sqlite3* PrefsDatabase();
// Counts the connections opened so far: a new one (even at a reused address) is a new file.
uint64_t PrefsDatabaseGeneration();
// Writes the store's pending changes and, in the same transaction, what `alongside` writes on the
// connection (it returns false, with `error` set, to take everything back). Either both are in the
// file or neither is, and then the changes stay pending. False with `why` when nothing was kept;
// with no file or while sandboxed, nothing is written and a given `alongside` is not run.
bool SavePrefsWith(const std::function<bool(sqlite3*, std::string& error)>& alongside, std::string& why);
}  // namespace engine
