#include "engine/input/input_system.h"

#include "engine/core/frame_order.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_bindings.h"
#include "engine/input/sdl_input.h"

namespace engine {

InputSystem::InputSystem(World& world) : world_(world) {
  // Every world starts with nothing held and a fresh copy of the map, so one test's keys never
  // leak into the next.
  Input::ResetStatics();
  // input.json with the player's own bindings laid over it.
  InputBindings::Load();
  if (!world.headless()) {
    sdl_ = std::make_unique<SdlInput>();
    if (!sdl_->ok()) sdl_.reset();
  }
}

InputSystem::~InputSystem() {
  sdl_.reset();
  Input::SetRumbleBackend({});
}

void InputSystem::BeginFrame() {
  if (sdl_) sdl_->Poll(world_);
  Input::BeginFrame(Time::unscaledDeltaTime, Time::realtimeSinceStartup);
}

VARNOK_SYSTEM(InputSystem, frame_order::kInput);

}  // namespace engine
