#pragma once
// Every run of a catalogue level is recorded from the moment it is asked for; when the finish
// menu shows, the replay is written into replays/ of the data folder and the run goes into the
// records. A run that leaves the level another way is dropped. Nothing is recorded while a replay
// plays.
#include <optional>
#include <string>

#include "game/records/run_records.h"

class RunRecorder {
 public:
  // A scene or level is asked for through the catalogue (LevelManager_Functions::LoadLevel).
  static void LoadRequested(const std::string& name);
  // The level playing is loaded again (Restart): a new run begins with the reload.
  static void Restarted();
  // Loads a catalogue level as its level button does (its group and place set first); false when
  // the catalogue has no such level.
  static bool StartLevel(const std::string& name);
  // The finish menu shows.
  static void Finished();
  static bool recording();
  // The catalogue level the level menu chose last (recorded or not, a replay's too); empty when none.
  static std::string LevelPlaying();
  // The catalogue level of the run being recorded; empty when none is.
  static std::string currentLevel();

  // The last finish this process recorded, for the finish menu.
  struct Finish {
    RunRecord record;
    std::optional<double> previousBest;  // fewest seconds of the level before this run
    bool newBest = false;
  };
  static const std::optional<Finish>& lastFinish();
  // The best time shown for a level: fewest seconds of its finished runs.
  static std::optional<double> BestTime(const std::string& level);

  // Where replays go: DATA/replays.
  static std::string ReplayFolder();
  // The file a record's replay name stands for, in the replay folder; empty (and `error`) when the
  // stored name is not a bare file name, since the records table is a file anyone can edit.
  static std::string ReplayPath(const std::string& name, std::string& error);
  // How many of the latest replays are kept beside the ones below: the build setting
  // "replays_kept", 50 when it is unset.
  static int ReplaysKept();
  // Removes replays (with their ghosts) that are neither among the latest ReplaysKept(), nor on
  // the leaderboard, nor a truck's best of a level; and parts of replays a kill left behind.
  // Runs after every recorded finish; not while the store has no file (it cannot tell what the
  // records need).
  static void PruneReplays();
  static void ResetStatics();
};
