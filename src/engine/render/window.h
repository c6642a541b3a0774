#pragma once
// The game's desktop window: opens an SDL2 window with a GL 3.3 core context, paces frames and
// optionally writes the last frame to a PNG.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class World;
}
namespace engine::render {
struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  std::string screenshotPath;
  int64_t frames = -1; /* -1: run until quit */
  // Given each frame's real delta; what it returns is what the frame runs with
  // (a replay puts its recorded deltas in).
  std::function<double(double)> frameDelta;
};
bool DisplayAvailable();  // an X/Wayland display can be opened
// Opens the window and runs world.Frame() with real frame deltas until quit, or for `frames` frames
// then writes the last frame to screenshotPath (PNG via stb_image_write). Returns the exit code.
int RunWindowed(World& world, const WindowOptions& options);
}  // namespace engine::render
