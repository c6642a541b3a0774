#pragma once
// A thin hold on libpq: one connection, statements with bound parameters only. Text that came from
// outside never becomes part of a statement's text.
#include <optional>
#include <string>
#include <vector>

struct pg_conn;

namespace board {

// A parameter: text, bytes (sent in binary, for the replays) or SQL NULL.
struct PgParam {
  std::optional<std::string> value;
  bool binary = false;
  static PgParam Text(std::string v) { return {std::move(v), false}; }
  static PgParam Bytes(std::string v) { return {std::move(v), true}; }
  static PgParam Null() { return {std::nullopt, false}; }
};

struct PgRows {
  bool ok = false;
  std::string error;
  std::vector<std::vector<std::optional<std::string>>> rows;
  std::string At(size_t row, size_t col) const {
    return row < rows.size() && col < rows[row].size() && rows[row][col] ? *rows[row][col] : std::string();
  }
};

class PgConnection {
 public:
  PgConnection() = default;
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // The connection string may hold a password: it is never written to a log or an answer.
  bool Open(const std::string& conninfo, std::string& error);
  bool open() const;
  // One statement; `binaryResult` asks for every column in binary (for bytea answers).
  PgRows Exec(const std::string& sql, const std::vector<PgParam>& params = {}, bool binaryResult = false);

 private:
  pg_conn* conn_ = nullptr;
  std::string conninfo_;
};

}  // namespace board
