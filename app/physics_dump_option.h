#pragma once
// `--dump-physics FILE --at S`: the physics world saved at a moment of any run.
#include "app/options.h"

namespace engine {
class World;
}

namespace app {

// Watches the run (kept across scene loads) and saves the world once its moment has come.
void WatchForPhysicsDump(engine::World& world, const Options& options);
// After the run: false (and `error`) when a save was asked for and none was written.
bool PhysicsDumpDone(std::string& error);

}  // namespace app
