#include "app/replay.h"

#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/window.h"
#include "game/records/replay_run.h"

namespace {

// Kept across loads: lets the start scene do its work, starts the replay as the autopilot starts
// its level, and ends the program when every recorded frame has been played.
class ReplayWatch : public engine::Behaviour {
 public:
  ReplayFile file;
  ReplayRun run;
  bool started = false;
  bool failed = false;
  std::string error;

  void OnLateTick() override {
    if (failed || run.done()) return;
    engine::World& w = object().world();
    if (!started) {
      const engine::Scene* s = w.activeScene();
      // Goes ahead once a scene with a non-zero build index is active, or when Time::time reaches
      // kEntryWait, so a start scene that never moves on cannot hold the replay back.
      if (!(s && s->buildIndex() != 0) && engine::Time::time < kEntryWait) return;
      started = true;
      if (!run.Start(std::move(file), error)) {
        failed = true;
        w.RequestQuit();
      }
      return;
    }
    if (run.Update()) w.RequestQuit();
  }

  static constexpr float kEntryWait = 5;
};

}  // namespace

VARNOK_COMPONENT(ReplayWatch, engine::Behaviour) {}

namespace app {

double ReplayFrameDelta(double live) {
  double recorded = 0;
  return ReplayRun::NextDelta(recorded) ? recorded : live;
}

int RunReplay(engine::World& world, const Options& options, bool windowed) {
  ReplayFile file;
  std::string error;
  if (!ReplayFile::Read(options.replay, file, error)) {
    std::printf("replay: cannot play %s: %s\n", options.replay.c_str(), error.c_str());
    return 1;
  }
  engine::Object* host = world.CreateObject("ReplayWatch");
  world.DontDestroyOnLoad(*host);
  ReplayWatch* watch = host->AddComponent<ReplayWatch>();
  watch->file = std::move(file);
  if (windowed) {
    engine::render::WindowOptions w = WindowSetup(options);
    // Recorded frames take their recorded deltas, whatever the display's pace.
    w.frameDelta = ReplayFrameDelta;
    engine::render::RunWindowed(world, w);
  } else {
    // A replay ends with its last recorded frame, but it holds a player's run, paused or left
    // standing for as long as they liked: an hour, twice the autopilot's bound.
    const int64_t frames = HeadlessFrames(options, world.config().virtualFrameSeconds, 60.0 * 60.0);
    for (int64_t i = 0; i < frames && !world.quitRequested(); ++i) {
      double delta = -1;
      if (!ReplayRun::NextDelta(delta)) delta = -1;
      world.Frame(delta);
    }
  }
  if (watch->failed) {
    std::printf("replay: cannot play %s: %s\n", options.replay.c_str(), watch->error.c_str());
    return 1;
  }
  // Frames that ran out before the run began (--frames 0) still name the file's level.
  const std::string line = watch->started ? watch->run.Line() : ReplayRun::StoppedLine(watch->file.level);
  const bool finished = watch->run.done() && line.find("result=finished") != std::string::npos;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  watch->run.Stop();
  return finished ? 0 : 1;
}

}  // namespace app
