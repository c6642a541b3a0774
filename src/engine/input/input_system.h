#pragma once
// The input module's per-world system: loads assets/input.json, polls SDL's events in a window
// (quit, focus, window size, keys, mouse, touch, gamepads, sensors) and applies the queued input
// at the start of every frame. Headless worlds never touch SDL.
#include <memory>

#include "engine/core/world.h"

namespace engine {

class SdlInput;

class InputSystem : public System {
 public:
  explicit InputSystem(World& world);
  ~InputSystem() override;
  void BeginFrame() override;

 private:
  World& world_;
  std::unique_ptr<SdlInput> sdl_;
};

}  // namespace engine
