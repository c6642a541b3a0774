// Components of the CoreDemo scene: a small, visible proof that the core loop, delayed calls,
// routines and prefabs work in a plain headless run.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace demo {

class DemoSpinner : public engine::Behaviour {
 public:
  float degreesPerSecond = 90;
  void OnStart() override { engine::Log::Write("demo: " + object().Path() + " starts spinning"); }
  // Scaled by the frame's length, so the speed does not depend on the frame rate: at 90 degrees
  // per second a frame of 1/60 s turns 1.5 degrees about the y axis.
  void OnTick() override { transform().Rotate({0, degreesPerSecond * engine::Time::deltaTime, 0}); }
};

VARNOK_COMPONENT(DemoSpinner, engine::Behaviour) { t.Field("degreesPerSecond", &DemoSpinner::degreesPerSecond); }

// Starts a delayed call, a routine and, if one is named, a prefab from OnStart; the first two then
// run on by themselves over later frames.
class DemoAnnouncer : public engine::Behaviour {
 public:
  float delay = 0.1f;
  std::string message = "hello";
  engine::Object* spawnPrefabUnder = nullptr;
  std::string prefab;

  void OnStart() override {
    // The method is named by text, so it must stay the same as the name given to Handler in the
    // registration below.
    Invoke("Announce", delay);
    StartRoutine(CountFrames());
    if (!prefab.empty()) {
      // A null result is passed over without a log line.
      if (engine::Object* o = object().world().InstantiatePrefab(prefab, spawnPrefabUnder))
        engine::Log::Write("demo: made " + o->Path() + " from the prefab " + prefab);
    }
  }
  void Announce() {
    engine::Log::Write("demo: delayed call after " + std::to_string(engine::Time::time) + " s: " + message);
  }

 private:
  engine::Routine CountFrames() {
    // Each round gives up control until a later frame, so the three lines come from different
    // frames and OnStart is not held up.
    for (int i = 1; i <= 3; ++i) {
      co_await engine::WaitFrame{};
      engine::Log::Write("demo: routine at frame " + std::to_string(engine::Time::frameCount));
    }
    co_await engine::WaitSeconds{0.05f};
    engine::Log::Write("demo: routine done at " + std::to_string(engine::Time::time) + " s");
  }
};

VARNOK_COMPONENT(DemoAnnouncer, engine::Behaviour) {
  t.Field("delay", &DemoAnnouncer::delay)
      .Field("message", &DemoAnnouncer::message)
      .Field("spawnPrefabUnder", &DemoAnnouncer::spawnPrefabUnder)
      .Field("prefab", &DemoAnnouncer::prefab)
      .Handler("Announce", &DemoAnnouncer::Announce);
}

}  // namespace demo
