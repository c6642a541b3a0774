#pragma once
// A table of a game's own beside `prefs` in the store's file (finished runs, a leaderboard):
// rows of named values with an id, kept in an order the game gives. The table is made, and
// brought up to its columns, the first time it is used on a file. While the store is in memory
// the rows are too; while it is sandboxed nothing is added.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct sqlite3;

namespace engine {

struct RecordColumn {
  enum class Type { Int, Real, Text };
  std::string name;  // letters, digits and '_' only: it is written into the table's SQL
  Type type = Type::Int;
  // Every row names a required column. The others read as 0 or "" where a row (or a file made
  // before the column existed) has none.
  bool required = false;
};

// One key of the table's order; the id (the order rows came in) breaks the last tie.
struct RecordOrder {
  std::string column;
  bool descending = false;
};

class RecordTable {
 public:
  using Row = nlohmann::json;  // {"id": n, column: value, ...}

  RecordTable(std::string name, std::vector<RecordColumn> columns, std::vector<RecordOrder> order);

  // Adds a row (missing optional columns take their default) and sets its id. The store's pending
  // changes go in the same transaction, so whatever the game stored with it is in the file
  // whenever the row is. False, with `why`, when it could not be kept; the changes then stay
  // pending. False without a reason while the store is sandboxed.
  bool Add(const Row& row, int64_t& id, std::string& why);
  // Rows in the table's order: all of them, or those whose `column` holds `value`; at most
  // `limit` of them when it is 0 or more.
  std::vector<Row> All(int limit = -1);
  std::vector<Row> Where(const std::string& column, const nlohmann::json& value, int limit = -1);
  int64_t Count();
  // The values a column holds, each once: in the file sorted, in memory in the order they came.
  std::vector<nlohmann::json> Distinct(const std::string& column);
  // Forgets the in-memory rows (a store without a file); tests start clean with this.
  void ResetMemory();

 private:
  std::string name_;
  std::vector<RecordColumn> columns_;
  std::vector<RecordOrder> order_;
  std::vector<Row> memory_;
  int64_t lastId_ = 0;
  uint64_t prepared_ = 0;  // the connection the table was last checked on, by generation

  sqlite3* Db();
  const RecordColumn* Column(const std::string& name) const;
  std::vector<Row> Select(const std::string* column, const nlohmann::json& value, int limit);
  bool Better(const Row& a, const Row& b) const;
};

}  // namespace engine
