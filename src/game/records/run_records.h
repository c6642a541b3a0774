#pragma once
// Finished runs, in a table of their own beside `prefs` in the store's file: the best times and
// the local leaderboard read them. The table is made, and brought up to the current columns, the
// first time it is used. While the store is in memory the records are too; while the store is
// sandboxed (a replay plays) nothing is added. The store keeps the table; what a run is, is ours.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RunRecord {
  int64_t id = 0;
  std::string level;  // catalogue name, "Level7"
  int truck = 0;
  double seconds = 0;  // game seconds from the start to the finish
  float cargo = 0;     // percent kept
  int stars = 0;
  int continues = 0;
  std::string date;    // UTC, "2026-12-25T13:14:25Z"
  std::string replay;  // file name in replays/ of the data folder
};

class RunRecords {
 public:
  // Adds a finished run; its id is set. The store's pending changes are written in the same
  // transaction, so the progress a finish earned is in the file whenever its record is. False
  // (with a log line) when it could not be kept; the changes then stay pending.
  static bool Add(RunRecord& record);
  // The best `limit` runs of a level: most stars first, then fewest seconds, then the earlier date.
  static std::vector<RunRecord> Best(std::string_view level, int limit = 10);
  static std::optional<RunRecord> BestOf(std::string_view level);
  // Every run of every level, in the order Best gives.
  static std::vector<RunRecord> All();
  static int64_t Count();
  // Levels that have at least one record.
  static std::vector<std::string> Levels();
  // The in-memory records (a store without a file); tests start clean with this.
  static void ResetStatics();
};
