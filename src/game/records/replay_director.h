#pragma once
// Watching a recorded run inside the game (from the leaderboard): the replay plays on a kept
// object, the finish menu it ends on stays a moment (Escape, or a gamepad's B or Start, leaves at
// any time), then the player's own game comes back, its store as it was, at the scene the replay
// was started from.
#include <string>

#include "engine/core/behaviour.h"
#include "game/records/replay_run.h"

class ReplayDirector : public engine::Behaviour {
 public:
  // Seconds of the finish menu before going back.
  static constexpr float kLinger = 3;

  // Starts the replay in PATH; false with the reason (and nothing started) when it cannot play.
  static bool Play(const std::string& path, const std::string& returnScene, std::string& error);
  // The replay playing now, or null.
  static ReplayDirector* Current();

  ReplayRun run;
  std::string returnScene;
  bool finished = false;
  std::string line;  // the result line once it ended

  void OnLateTick() override;
  // A caption over the game: this is a replay, and how to leave it.
  void OnGui() override;
  void OnDestroy() override;

 private:
  double endedAt_ = -1;
};
