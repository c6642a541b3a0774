#pragma once
// Command-line options of the varnok executable.
#include <cstdint>
#include <string>

namespace engine::render {
struct WindowOptions;
}

namespace app {

struct Options {
  bool headless = false;
  bool automation = false;
  bool autopilot = false;  // the route driver plays `level` and prints one result line
  std::string level;
  std::string replay;        // a replay file to play back
  float autopilotSpeed = 1;  // watching in the window: game seconds per second of real time
  bool quietLog = false;     // automation: keep standard error free of the debug log
  bool help = false;
  bool fullscreen = false;
  std::string dataDir;
  std::string assetsDir;
  std::string scene;
  std::string screenshot;
  double seconds = -1;
  int64_t frames = -1;
  uint64_t seed = 0;
  int fps = 0;  // headless virtual clock: frames per game second
  int width = 1280;
  int height = 720;
  // Saves the physics world to this file once `dumpAt` seconds of game time have passed.
  std::string dumpPhysics;
  double dumpAt = -1;
};

bool ParseOptions(int argc, char** argv, Options& out, std::string& error);

// The game window as the options ask for it: size, full screen, the frames to run (-1 until
// closed) and the screenshot to save after them.
engine::render::WindowOptions WindowSetup(const Options& options);
// Frames of a headless run: --frames when given, else `capSeconds` of game time on the world's
// virtual clock. The cap differs by what is run (see each caller): it is there only so a run that
// never ends by itself cannot hang a script.
int64_t HeadlessFrames(const Options& options, double frameSeconds, double capSeconds);
std::string Usage();

}  // namespace app
