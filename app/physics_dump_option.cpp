/*
 * Saves the physics world once during a run and reports afterwards whether that worked.
 * WatchForPhysicsDump puts a watching component into the world before the run, and its late tick
 * writes the file at the first frame that reaches the wanted time. The outcome travels through
 * file-level variables, so PhysicsDumpDone needs neither the world nor the component.
 */
#include "app/physics_dump_option.h"

#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_dump.h"

namespace {

bool gAsked = false;
bool gWritten = false;
std::string gError;

class PhysicsDumpWatch : public engine::Behaviour {
 public:
  std::string file;
  double at = 0;
  bool done = false;

  // After the frame's steps and ticks: what is saved is the world those steps left.
  void OnLateTick() override {
    // With at = 1.0 and frames ending at 0.9 and 1.1, the save happens at 1.1.
    if (done || engine::Time::time < at) return;
    // Set before the attempt, so a failed save is not retried every frame.
    done = true;
    const engine::PhysicsWorld* physics = engine::PhysicsWorld::Current();
    std::string error;
    if (!physics) {
      gError = "there is no physics world to save";
    } else if (!engine::physics_dump::SaveFile(*physics, file, error)) {
      gError = error;
    } else {
      gWritten = true;
      char line[160];
      std::snprintf(line, sizeof line, "physics world saved at %.2f s of game time (step %lld)",
                    static_cast<double>(engine::Time::time), static_cast<long long>(physics->stepCount()));
      engine::Log::Write(line);
    }
    if (!gError.empty()) engine::Log::Write("--dump-physics: " + gError);
  }
};

}  // namespace

VARNOK_COMPONENT(PhysicsDumpWatch, engine::Behaviour) {}

namespace app {

void WatchForPhysicsDump(engine::World& world, const Options& options) {
  if (options.dumpPhysics.empty()) return;
  gAsked = true;
  engine::Object* host = world.CreateObject("PhysicsDumpWatch");
  // Without this a scene load before the moment would remove the watcher.
  world.DontDestroyOnLoad(*host);
  auto* watch = host->AddComponent<PhysicsDumpWatch>();
  watch->file = options.dumpPhysics;
  watch->at = options.dumpAt >= 0 ? options.dumpAt : 0;
}

bool PhysicsDumpDone(std::string& error) {
  // True also when no save was requested, so callers need not check the option first.
  if (!gAsked || gWritten) return true;
  error = gError.empty() ? "the run ended before the moment --at names; nothing was saved" : gError;
  return false;
}

}  // namespace app
