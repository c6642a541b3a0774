#pragma once
// `varnok --autopilot --level NAME`: the route driver plays one catalogue level, in the window or
// headless, and prints one result line; the exit code says whether the level was finished.
#include "app/options.h"

namespace engine {
class World;
}

namespace app {

// Runs after the start scene is loaded. Returns 0 when the level was finished, 1 otherwise.
int RunAutopilot(engine::World& world, const Options& options, bool windowed);

}  // namespace app
