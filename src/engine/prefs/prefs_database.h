#pragma once
// The store's open SQLite connection, for the tables that live beside `prefs` in the same file
// (the run records). Null when the store is in memory.
#include <cstdint>

struct sqlite3;

namespace engine {
sqlite3* PrefsDatabase();
// Counts the connections opened so far: a new one (even at a reused address) is a new file.
uint64_t PrefsDatabaseGeneration();
}  // namespace engine
