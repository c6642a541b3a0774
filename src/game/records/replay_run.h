#pragma once
// Plays a replay file in the running game: the player's store is sandboxed and given the run's
// settings, the level is loaded through the catalogue as it was, and from the end of that frame
// every frame gets the recorded real delta and input. Used by `varnok --replay`, the leaderboard
// and the tests.
#include <string>

#include "game/records/replay_file.h"

class ReplayRun {
 public:
  // Checks the file against this game (its level, its inputs, its frames) and starts it. False
  // with the one line that says why, and then nothing has changed.
  bool Start(ReplayFile file, std::string& error);
  // In the last tick of a frame or after it; true once the last recorded frame has been played
  // (or, from a late tick, is being played).
  bool Update();
  bool done() const { return done_; }
  // The real delta the next frame must be run with; false when playback has not begun or is over.
  static bool NextDelta(double& delta);
  const ReplayFile& file() const { return file_; }
  // Once done: how far the truck ended from where the recording ended, metres (-1: no truck), and
  // the first frame that ran another number of fixed steps than recorded (-1: none).
  float truckOffset() const { return truckOffset_; }
  int64_t divergedFrame() const { return divergedFrame_; }
  // "replay level=Level7 result=finished stars=3 cargo=92.5 time=143.2"
  std::string Line() const;
  // The line of a replay of `level` stopped before its end, whether or not it had begun.
  static std::string StoppedLine(const std::string& level);
  // Ends the playback and puts the player's store back as it was (the sandbox ends).
  void Stop();

 private:
  ReplayFile file_;
  bool started_ = false;
  bool done_ = false;
  float truckOffset_ = -1;
  int64_t divergedFrame_ = -1;
};
