#include "board/verifier.h"

#include <filesystem>
#include <mutex>

#include <unistd.h>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/records/board_rules.h"
#include "game/records/ghost.h"
#include "game/records/replay_file.h"
#include "game/records/replay_run.h"

namespace fs = std::filesystem;

namespace board {

namespace {
std::mutex gEngine;

Verdict Refuse(Verdict v, std::string reason, std::string message) {
  v.accepted = false;
  v.reason = std::move(reason);
  v.message = std::move(message);
  return v;
}
}  // namespace

Verdict VerifyReplay(const std::string& bytes, const std::string& assetsDir) {
  Verdict v;
  ReplayFile file;
  std::string error;
  if (!ReplayFile::Decode(bytes, file, error))
    return Refuse(v, error.find("another version") != std::string::npos ? "version" : "damaged", error);
  v.level = file.level;
  v.truck = file.truck;
  v.stars = file.result.stars;
  v.time = file.result.time;
  v.cargo = file.result.cargo;
  v.build = file.build;
  v.claimed = ClaimedLine(file);
  // Another build may simulate differently: its runs are judged only by that build's own board.
  if (file.build != engine::Application::version())
    return Refuse(v, "version", "recorded by version " + file.build + ", this board plays " +
                                    engine::Application::version());
  if (!file.result.finished) return Refuse(v, "not finished", "the run did not reach the finish");

  std::lock_guard<std::mutex> lock(gEngine);
  engine::Statics::ResetAll();
  engine::WallClock::Reset();
  engine::Application::targetFrameRate = -1;
  engine::Application::isFocused = true;
  // Nothing of a verification is a player's play: no events, no advertising, no records kept.
  engine::Application::isReplayWatch = true;
  std::error_code ec;
  const fs::path scratch = fs::temp_directory_path() / ("varnok-verify-" + std::to_string(::getpid()));
  fs::create_directories(scratch, ec);
  engine::Application::SetPersistentDataPath(scratch.string());
  engine::Prefs::OpenInMemory();
  {
    engine::WorldConfig config;
    config.headless = true;
    config.assetsDir = assetsDir;
    config.dataDir = scratch.string();
    engine::World world(config);
    ReplayRun run;
    if (!run.Start(std::move(file), error)) {
      engine::Prefs::Close();
      engine::Log::ClearCaptured();
      engine::Log::Drain();
      fs::remove_all(scratch, ec);
      return Refuse(v, error.rfind("no level", 0) == 0 ? "unknown level" : "damaged", error);
    }
    // The frame the level is asked for, then the recorded frames on their recorded deltas; the
    // same bound as the command line's (an hour of game time).
    GhostTrack path;
    world.Frame();
    ghosts::Sample(path);
    const int64_t cap = static_cast<int64_t>(60.0 * 60.0 / world.config().virtualFrameSeconds);
    for (int64_t i = 0; i < cap && !run.done(); ++i) {
      double delta = -1;
      if (!ReplayRun::NextDelta(delta)) delta = -1;
      world.Frame(delta);
      run.Update();
      // Sampled where a driven run samples it: at the end of each frame.
      ghosts::Sample(path);
    }
    v.played = run.Line();
    v.ghost = path.Encode();
    run.Stop();
  }
  engine::Prefs::Close();
  // A long-lived service must not keep every verification's log lines, nor its folder.
  engine::Log::ClearCaptured();
  engine::Log::Drain();
  fs::remove_all(scratch, ec);
  if (v.played != v.claimed) return Refuse(v, "result differs", "played back: " + v.played);
  v.accepted = true;
  return v;
}

}  // namespace board
