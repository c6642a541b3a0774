#pragma once
// Pieces the level's other camera views are made of: the lean with the steering in the tilt scheme,
// the driver's view looking back in reverse, and a camera kept on the truck chosen in the garage.
#include <array>
#include <vector>

#include "engine/core/behaviour.h"

// Yaws and rolls its own object with the smoothed steering demand, only in the tilt scheme, where
// the player tilts the phone and the view leans with it.
class CameraSteerRotation : public engine::Behaviour {
 public:
  float CameraRotateMultiplier = 1;

  float CameraRotate = 0;

  void OnPhysicsStep() override;
  void OnTick() override;

 private:
  // Smoothed demand now, one, two and three steps ago.
  std::array<float, 4> smoothed_{0, 0, 0, 0};
};

// Turns the driver's-view pivot round while reverse is selected.
class POV : public engine::Behaviour {
 public:
  engine::Ref<engine::Object> PoV;

  void OnCreate() override;
  void OnPhysicsStep() override;
};

// Keeps its object pointed at the truck chosen in the garage.
class LookAt : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::Object>> Targets;  // by truck number, entry 0 is truck 1

  engine::Ref<engine::Object> Target;

  void OnTick() override;
};
