#include "app/autopilot.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/window.h"
#include "game/vehicle/route_driver.h"

namespace {

// Kept across loads: lets the start scene do its work, starts the level through the catalogue,
// follows the run frame by frame and ends the program when the outcome is known.
class AutopilotWatch : public engine::Behaviour {
 public:
  std::string level;
  float speed = 1;
  bool started = false;
  bool done = false;
  bool failedToStart = false;
  LevelAutopilot pilot;
  // The driven part of the run, from the first frame the driver is in to the result, on both
  // clocks: what a benchmark compares with another game's race loop, leaving loading out.
  bool driving = false;
  float drivenFromGame = 0;
  std::chrono::steady_clock::time_point drivenFromWall;

  void OnLateTick() override {
    if (done) return;
    engine::World& w = object().world();
    if (!started) {
      // The entry scene sets up the services and first-run defaults, then moves on by itself.
      const engine::Scene* s = w.activeScene();
      const bool entryDone = s && s->buildIndex() != 0;
      if (!entryDone && engine::Time::time < kEntryWait) return;
      started = true;
      std::string error;
      if (!pilot.Start(level, error)) {
        engine::Log::Write("autopilot: " + error);
        failedToStart = true;
        End();
      }
      return;
    }
    // Faster watching: the level sets the clock to normal speed when it starts and the pause menu
    // stops it, so the speed is applied whenever the clock runs at normal speed.
    if (speed != 1 && engine::Time::timeScale == 1) engine::Time::timeScale = speed;
    const bool over = pilot.Update();
    if (!driving && pilot.driver()) {
      driving = true;
      drivenFromGame = engine::Time::time;
      drivenFromWall = std::chrono::steady_clock::now();
    }
    if (over) End();
  }

  void End() {
    if (driving) {
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - drivenFromWall).count();
      char line[128];
      std::snprintf(line, sizeof line, "autopilot: driven loop game_seconds=%.2f wall_seconds=%.4f",
                    static_cast<double>(engine::Time::time - drivenFromGame), wall);
      engine::Log::Write(line);
    }
    done = true;
    object().world().RequestQuit();
  }

  std::string Line() const {
    if (failedToStart)
      return "autopilot level=" + level + " result=failed reason=unknown_level stars=0 cargo=0.0 time=0.0";
    // The window was closed, or the frame count given ran out, before the level's end.
    if (!done) return "autopilot level=" + level + " result=failed reason=stopped stars=0 cargo=0.0 time=0.0";
    return pilot.Line();
  }

  static constexpr float kEntryWait = 5;
};

}  // namespace

VARNOK_COMPONENT(AutopilotWatch, engine::Behaviour) {}

namespace app {

int RunAutopilot(engine::World& world, const Options& options, bool windowed) {
  engine::Object* host = world.CreateObject("AutopilotWatch");
  world.DontDestroyOnLoad(*host);
  AutopilotWatch* watch = host->AddComponent<AutopilotWatch>();
  watch->level = options.level;
  watch->speed = options.autopilotSpeed;
  if (windowed) {
    engine::render::RunWindowed(world, WindowSetup(options));
  } else {
    // The level's own clock ends every run, within minutes; half an hour is far past any level.
    const int64_t frames = HeadlessFrames(options, world.config().virtualFrameSeconds, 30.0 * 60.0);
    for (int64_t i = 0; i < frames && !world.quitRequested(); ++i) world.Frame();
  }
  const bool finished = watch->done && watch->pilot.result().finished;
  std::printf("%s\n", watch->Line().c_str());
  std::fflush(stdout);
  return finished ? 0 : 1;
}

}  // namespace app
