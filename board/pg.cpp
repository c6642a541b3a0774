/*
 * Sends statements over one libpq connection and copies every answer into strings the caller owns.
 * Open must succeed before Exec can do anything; Exec then revives a dropped connection itself.
 * Failures come back as text, with the trailing line break cut off, and are not thrown.
 */
#include "board/pg.h"

#include <libpq-fe.h>

namespace board {

PgConnection::~PgConnection() {
  if (conn_) PQfinish(conn_);
}

// May be called again: the former connection is closed first. After a failure conn_ is null, so
// Exec answers with an error and the destructor has nothing to close.
bool PgConnection::Open(const std::string& conninfo, std::string& error) {
  if (conn_) PQfinish(conn_);
  conninfo_ = conninfo;
  conn_ = PQconnectdb(conninfo.c_str());
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    // libpq returns a connection object even when connecting failed, and null only without memory.
    // The message belongs to that object, so it is copied before PQfinish.
    error = conn_ ? PQerrorMessage(conn_) : "out of memory";
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    return false;
  }
  // The server's notices ("already exists, skipping") are no news to the service's log.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  return true;
}

bool PgConnection::open() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

PgRows PgConnection::Exec(const std::string& sql, const std::vector<PgParam>& params, bool binaryResult) {
  PgRows out;
  // A server restarted under a long-running service: one fresh try before giving up.
  if (conn_ && PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    out.error = "no database connection";
    return out;
  }
  // These arrays only borrow the bytes of `params`, which outlives the call. A null pointer is how
  // libpq is told SQL NULL.
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const PgParam& p : params) {
    values.push_back(p.value ? p.value->data() : nullptr);
    lengths.push_back(p.value ? static_cast<int>(p.value->size()) : 0);
    formats.push_back(p.binary ? 1 : 0);
  }
  // No parameter types are given, so the server infers them from the statement.
  PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                             lengths.data(), formats.data(), binaryResult ? 1 : 0);
  const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    out.error = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
    while (!out.error.empty() && (out.error.back() == '\n' || out.error.back() == ' ')) out.error.pop_back();
    if (r) PQclear(r);
    return out;
  }
  out.ok = true;
  // Values are copied by length, since binary columns may hold zero bytes, and before PQclear
  // frees them.
  const int rows = PQntuples(r), cols = PQnfields(r);
  out.rows.resize(rows);
  for (int i = 0; i < rows; ++i)
    for (int c = 0; c < cols; ++c)
      out.rows[i].push_back(PQgetisnull(r, i, c) ? std::nullopt
                                                 : std::optional<std::string>(std::string(PQgetvalue(r, i, c),
                                                                                          PQgetlength(r, i, c))));
  PQclear(r);
  return out;
}

}  // namespace board
