#pragma once
// `varnok --replay FILE`: plays a recorded run back, in the window or headless, ends where the run
// ended and prints one result line, as the autopilot does.
#include "app/options.h"

namespace engine {
class World;
}

namespace app {

// Runs after the start scene is loaded. Returns 0 when the replayed run finished, 1 otherwise
// (a file that cannot be played says why in one line, and nothing runs).
int RunReplay(engine::World& world, const Options& options, bool windowed);

// For the game window: while a replay plays, its frames run on their recorded deltas.
double ReplayFrameDelta(double live);

}  // namespace app
