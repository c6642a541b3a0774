#pragma once
// The component the game starts through: in the entry scene, when created, it brings up the
// services without a scene object of their own and writes the values a first run needs.
#include "engine/core/behaviour.h"

class StartPlayerPrefCheck : public engine::Behaviour {
 public:
  // Trucks in the garage; the highest truck number.
  static constexpr int MaxCars = 7;

  void OnCreate() override;
};
