#pragma once
// The game's truck sounds: the package's sounds with the volumes scaled once, when the truck is
// created, by the player's sound-effects volume, and a light haptic pulse with every high-speed
// crash.
#include "engine/vehicle/vehicle_sound.h"

class TruckSound : public engine::vehicle::VehicleSound {
 public:
  void OnCreate() override;

 protected:
  void OnHighSpeedCrash(float strength) override;
};
