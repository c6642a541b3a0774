#pragma once
// SDL's side of input: turns SDL events into Input's queued events and the world's quit, focus
// and screen size. The only file of the input module that includes SDL.
#include <cstdint>
#include <map>
#include <memory>

#include "engine/core/math.h"

namespace engine {

class World;

// Gravity in units of g in the screen's axes (as Input::acceleration() reads it) from a browser's
// device orientation: beta and gamma in degrees, and the angle the screen is turned by (0, 90,
// 180 or 270, counter-clockwise from the device's natural upright position).
Vec3 GravityFromOrientation(float betaDegrees, float gammaDegrees, int screenAngleDegrees);

class SdlInput {
 public:
  SdlInput();
  ~SdlInput();
  bool ok() const { return ok_; }
  void Poll(World& world);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool ok_ = false;
};

}  // namespace engine
