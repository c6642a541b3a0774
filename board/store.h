#pragma once
// Players, their best run of each level with its replay, in PostgreSQL. Every statement binds its
// values; a connection serves one thread at a time.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "board/pg.h"
#include "board/verifier.h"
#include "game/records/board_rules.h"

namespace board {

using BoardRow = BoardEntry;

struct OwnRank {
  int rank = 0;
  long long run = 0;
  int stars = 0;
  double time = 0;
};

class Store {
 public:
  // Opens `connections` connections and makes the tables that are missing.
  bool Open(const std::string& conninfo, int connections, std::string& error);

  // Keeps the run when it is the player's best of its level (most stars, then fewest seconds);
  // the player's name becomes `name` either way. The player's standing after it, or an error.
  std::optional<OwnRank> Submit(const std::string& player, const std::string& name, const Verdict& run,
                                const std::string& replay, bool& improved, std::string& error);
  std::vector<BoardRow> Top(const std::string& level, int count, std::string& error);
  std::optional<OwnRank> RankOf(const std::string& player, const std::string& level, std::string& error);
  std::optional<std::string> Replay(long long run, std::string& error);
  // The path the service recorded while verifying the run; empty bytes for a run stored before
  // paths were kept.
  std::optional<std::string> Ghost(long long run, std::string& error);

 private:
  // A connection lent for one call.
  class Lease {
   public:
    Lease(Store& s);
    ~Lease();
    PgConnection& operator*() { return *c_; }
    PgConnection* operator->() { return c_; }

   private:
    Store& s_;
    PgConnection* c_;
  };
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<PgConnection>> all_;
  std::vector<PgConnection*> idle_;
  std::optional<std::string> Column(const char* query, long long run, std::string& error);
  std::optional<OwnRank> RankOn(PgConnection& c, const std::string& player, const std::string& level,
                                std::string& error);
};

}  // namespace board
