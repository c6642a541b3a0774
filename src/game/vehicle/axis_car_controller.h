#pragma once
// The truck's input provider: merges the device's named axes and buttons with the touch channels
// the on-screen controls write into GameSystem, applies the steering sensitivity, derives the
// clutch from speed and throttle, holds the truck while IsCarStoped is set, and turns the
// one-shot on-screen gear requests into a target gear.
#include <string>

#include "engine/vehicle/vehicle_controller.h"

class AxisCarController : public engine::vehicle::VehicleController {
 public:
  std::string throttleAxis = "Throttle";
  std::string brakeAxis = "Brake";
  std::string steerAxis = "Horizontal";
  std::string handbrakeAxis = "Handbrake";
  std::string clutchAxis = "Clutch";  // kept for the scene files; the clutch is derived instead
  std::string shiftUpButton = "ShiftUp";
  std::string shiftDownButton = "ShiftDown";
  std::string startEngineButton = "StartEngine";

  // The H-pattern gear buttons, in the order they are looked at, and the gear each selects.
  static constexpr const char* kGearButtons[] = {"reverse", "neutral", "first", "second",
                                                 "third",   "fourth",  "fifth", "sixth"};

  // The clutch a driver's foot would give: released (0) once the smoothed throttle is above 0.3
  // or the truck faster than 4 km/h, pressed (1) otherwise. Both comparisons are strict.
  static float ClutchFor(float smoothedThrottle, float speedKmh);

  void GetInput(float& throttleInput, float& brakeInput, float& steerInput, float& handbrakeInput, float& clutchInput,
                bool& startEngineInput, int& targetGear) override;
};
