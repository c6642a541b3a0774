#pragma once
// The desktop window and its GL context, driven a frame at a time. RunWindowed runs the game in
// one; benchmarks and tools step it themselves.
#include <memory>

#include "engine/render/image_io.h"
#include "engine/render/window.h"

namespace engine::render {

class GameWindow {
 public:
  explicit GameWindow(World& world);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Opens the window, makes its context current and hands it to the world's renderer. False,
  // with a log line, when any of it fails.
  bool Open(const WindowOptions& options);
  bool isOpen() const;

  // One frame: window events, world.Frame(delta) (delta < 0: the world's virtual clock step),
  // then the interface layer on top. The picture is complete but not yet shown.
  void Step(double delta);
  // The finished picture of the last Step, before Present.
  bool ReadFrame(Image& out);
  // Shows the picture (swaps buffers).
  void Present();
  // Vertical sync for the next frames: on when nothing else paces them.
  void SetVSync(bool on);

  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render
