#pragma once
// The store's open SQLite connection, for the tables that live beside `prefs` in the same file
// (the run records). Null when the store is in memory.
struct sqlite3;

namespace engine {
sqlite3* PrefsDatabase();
}
