/*
 * Keeps one run per player and level in PostgreSQL, the best so far, and works out ranks by query
 * instead of storing them. Public calls borrow a pooled connection through a Lease for as long as
 * they run, so threads can share the store; Open fills the pool and has to come first, or a Lease
 * would wait forever. Top, RankOn and the index share one order: more stars, less time, earlier
 * stored, lower id. A change to it has to be made in all three.
 */
#include "board/store.h"

#include <cstdio>

namespace board {

namespace {

// Open runs all of these at every start, so each must do no harm when its work is already done.
// The order counts: runs refers to players, and the index and the added column need runs. Submit's
// ON CONFLICT relies on UNIQUE (player, level).
const char* const kSchema[] = {R"sql(
CREATE TABLE IF NOT EXISTS players (
  id text PRIMARY KEY,
  name text NOT NULL,
  created timestamptz NOT NULL DEFAULT now()
))sql", R"sql(
CREATE TABLE IF NOT EXISTS runs (
  id bigserial PRIMARY KEY,
  player text NOT NULL REFERENCES players(id),
  level text NOT NULL,
  stars integer NOT NULL,
  time double precision NOT NULL,
  cargo double precision NOT NULL,
  truck integer NOT NULL,
  build text NOT NULL,
  replay bytea NOT NULL,
  created timestamptz NOT NULL DEFAULT clock_timestamp(),
  UNIQUE (player, level)
))sql", "CREATE INDEX IF NOT EXISTS runs_by_rank ON runs (level, stars DESC, time, created, id)",
    // Boards made before the service kept the verified path gain the column; their runs keep none.
    "ALTER TABLE runs ADD COLUMN IF NOT EXISTS ghost bytea NOT NULL DEFAULT ''::bytea"};

// 17 significant digits bring a double back exactly, so equal times stay equal in the database's
// comparisons; 0.1 is sent as 0.10000000000000001.
std::string Num(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

}  // namespace

// Waits while every connection is lent out. A thread that already holds a Lease should not take
// another: if all holders did, none would ever be freed.
Store::Lease::Lease(Store& s) : s_(s) {
  std::unique_lock<std::mutex> lock(s_.mutex_);
  s_.freed_.wait(lock, [&] { return !s_.idle_.empty(); });
  c_ = s_.idle_.back();
  s_.idle_.pop_back();
}

Store::Lease::~Lease() {
  {
    std::lock_guard<std::mutex> lock(s_.mutex_);
    s_.idle_.push_back(c_);
  }
  s_.freed_.notify_one();
}

bool Store::Open(const std::string& conninfo, int connections, std::string& error) {
  for (int i = 0; i < connections; ++i) {
    auto c = std::make_unique<PgConnection>();
    if (!c->Open(conninfo, error)) return false;
    // idle_ only lends pointers; all_ owns the connections and keeps them alive.
    idle_.push_back(c.get());
    all_.push_back(std::move(c));
  }
  Lease c(*this);
  // Two services starting on one empty database both make the tables: the second waits for the
  // first through the lock, then finds them made.
  c->Exec("SELECT pg_advisory_lock(7342001)");
  bool ok = true;
  for (const char* statement : kSchema) {
    const PgRows made = c->Exec(statement);
    // Keeps the first error, which later statements could only hide, and lets the loop run on to
    // the unlock.
    if (!made.ok && ok) {
      error = made.error;
      ok = false;
    }
  }
  // The lock belongs to the database session, and this connection goes back to the pool, so it
  // would stay held without this.
  c->Exec("SELECT pg_advisory_unlock(7342001)");
  return ok;
}

// Works on the caller's connection, so Submit can rank under the Lease it already has. The rank is
// one more than the number of runs ahead: with 3 stars in 50 s, against 3 stars in 48 s and 2
// stars in 30 s, one run is ahead and the rank is 2.
std::optional<OwnRank> Store::RankOn(PgConnection& c, const std::string& player, const std::string& level,
                                     std::string& error) {
  const PgRows r = c.Exec(
      "SELECT r.id, r.stars, r.time, 1 + (SELECT count(*) FROM runs o WHERE o.level = r.level AND "
      "(o.stars > r.stars OR (o.stars = r.stars AND (o.time < r.time OR (o.time = r.time AND "
      "(o.created < r.created OR (o.created = r.created AND o.id < r.id)))))))"
      " FROM runs r WHERE r.player = $1 AND r.level = $2",
      {PgParam::Text(player), PgParam::Text(level)});
  if (!r.ok) {
    error = r.error;
    return std::nullopt;
  }
  // No run on this level is not a failure: `error` stays as it was.
  if (r.rows.empty()) return std::nullopt;
  OwnRank own;
  own.run = std::stoll(r.At(0, 0));
  own.stars = std::stoi(r.At(0, 1));
  own.time = std::stod(r.At(0, 2));
  own.rank = std::stoi(r.At(0, 3));
  return own;
}

std::optional<OwnRank> Store::Submit(const std::string& player, const std::string& name, const Verdict& run,
                                     const std::string& replay, bool& improved, std::string& error) {
  Lease c(*this);
  // The player goes in first because runs.player refers to it. The name is updated even when the
  // run turns out no better.
  const PgRows p = c->Exec(
      "INSERT INTO players (id, name) VALUES ($1, $2) ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name",
      {PgParam::Text(player), PgParam::Text(name)});
  if (!p.ok) {
    error = p.error;
    return std::nullopt;
  }
  // The stored run gives way only to a better one: more stars, or as many in fewer seconds.
  const PgRows r = c->Exec(
      "INSERT INTO runs (player, level, stars, time, cargo, truck, build, replay, ghost) "
      "VALUES ($1, $2, $3::integer, $4::double precision, $5::double precision, $6::integer, $7, $8, $9) "
      "ON CONFLICT (player, level) DO UPDATE SET stars = EXCLUDED.stars, time = EXCLUDED.time, "
      "cargo = EXCLUDED.cargo, truck = EXCLUDED.truck, build = EXCLUDED.build, replay = EXCLUDED.replay, "
      "ghost = EXCLUDED.ghost, created = clock_timestamp() "
      "WHERE EXCLUDED.stars > runs.stars OR (EXCLUDED.stars = runs.stars AND EXCLUDED.time < runs.time) "
      "RETURNING id",
      {PgParam::Text(player), PgParam::Text(run.level), PgParam::Text(std::to_string(run.stars)),
       PgParam::Text(Num(run.time)), PgParam::Text(Num(run.cargo)), PgParam::Text(std::to_string(run.truck)),
       PgParam::Text(run.build), PgParam::Bytes(replay), PgParam::Bytes(run.ghost)});
  if (!r.ok) {
    error = r.error;
    return std::nullopt;
  }
  // RETURNING gives a row only when the run was inserted or replaced. With 2 stars in 40 s stored,
  // 2 stars in 41.5 s succeeds without a row; so does an equal time, and the older run keeps its
  // place.
  improved = !r.rows.empty();
  // Ranks the stored run, which may be an earlier one than this upload.
  return RankOn(*c, player, run.level, error);
}

std::vector<BoardRow> Store::Top(const std::string& level, int count, std::string& error) {
  Lease c(*this);
  const PgRows r = c->Exec(
      "SELECT r.id, p.name, r.stars, r.time, r.cargo, r.truck FROM runs r JOIN players p ON p.id = r.player "
      "WHERE r.level = $1 ORDER BY r.stars DESC, r.time, r.created, r.id LIMIT $2::integer",
      {PgParam::Text(level), PgParam::Text(std::to_string(count))});
  std::vector<BoardRow> rows;
  if (!r.ok) {
    error = r.error;
    return rows;
  }
  for (size_t i = 0; i < r.rows.size(); ++i) {
    BoardRow b;
    // The rows arrive in rank order, so the position is the rank: row 0 is rank 1.
    b.rank = static_cast<int>(i) + 1;
    b.run = std::stoll(r.At(i, 0));
    b.name = r.At(i, 1);
    b.stars = std::stoi(r.At(i, 2));
    b.time = std::stod(r.At(i, 3));
    b.cargo = std::stod(r.At(i, 4));
    b.truck = std::stoi(r.At(i, 5));
    rows.push_back(std::move(b));
  }
  return rows;
}

std::optional<OwnRank> Store::RankOf(const std::string& player, const std::string& level, std::string& error) {
  Lease c(*this);
  return RankOn(*c, player, level, error);
}

std::optional<std::string> Store::Column(const char* query, long long run, std::string& error) {
  Lease c(*this);
  // Asked for in binary, so a bytea column arrives as its raw bytes and not as escaped text.
  const PgRows r = c->Exec(query, {PgParam::Text(std::to_string(run))}, true);
  if (!r.ok) {
    error = r.error;
    return std::nullopt;
  }
  // An unknown id gives nothing and no error. An empty column is still a value and comes back as
  // an empty string.
  if (r.rows.empty() || !r.rows[0][0]) return std::nullopt;
  return *r.rows[0][0];
}

std::optional<std::string> Store::Replay(long long run, std::string& error) {
  return Column("SELECT replay FROM runs WHERE id = $1::bigint", run, error);
}

std::optional<std::string> Store::Ghost(long long run, std::string& error) {
  return Column("SELECT ghost FROM runs WHERE id = $1::bigint", run, error);
}

}  // namespace board
