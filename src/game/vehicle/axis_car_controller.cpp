/*
 * Builds the driver's input for one vehicle: device axes are summed with the touch values in
 * GameSystem, the clutch is derived from throttle and speed, and a stop flag can override pedals
 * and steering. The target gear starts from the drivetrain's current gear, is moved by shift
 * requests, and is replaced altogether when the gearbox is an H-pattern.
 */
#include "game/vehicle/axis_car_controller.h"

#include "engine/core/math.h"
#include "engine/core/reflection.h"
#include "engine/input/input.h"
#include "engine/vehicle/drivetrain.h"
#include "game/session/game_system.h"

using engine::Input;
using engine::math::Clamp;

VARNOK_COMPONENT(AxisCarController, engine::vehicle::VehicleController) {
  t.Field("throttleAxis", &AxisCarController::throttleAxis);
  t.Field("brakeAxis", &AxisCarController::brakeAxis);
  t.Field("steerAxis", &AxisCarController::steerAxis);
  t.Field("handbrakeAxis", &AxisCarController::handbrakeAxis);
  t.Field("clutchAxis", &AxisCarController::clutchAxis);
  t.Field("shiftUpButton", &AxisCarController::shiftUpButton);
  t.Field("shiftDownButton", &AxisCarController::shiftDownButton);
  t.Field("startEngineButton", &AxisCarController::startEngineButton);
}

float AxisCarController::ClutchFor(float smoothedThrottle, float speedKmh) {
  return smoothedThrottle > 0.3f || speedKmh > 4.0f ? 0.0f : 1.0f;
}

void AxisCarController::GetInput(float& throttleInput, float& brakeInput, float& steerInput, float& handbrakeInput,
                                 float& clutchInput, bool& startEngineInput, int& targetGear) {
  throttleInput = Clamp(Input::GetAxisRaw(throttleAxis) + GameSystem::TouchThrottleGS, -1.0f, 1.0f);
  brakeInput = Clamp(Input::GetAxisRaw(brakeAxis) + GameSystem::TouchBrakeGS, -1.0f, 1.0f);
  // Only the touch part is scaled, by twice the sensitivity: a touch value of 0.8 at sensitivity 1
  // gives 1.6 and is clamped to 1, while sensitivity 0.5 passes it through unchanged.
  steerInput =
      Clamp(Input::GetAxisRaw(steerAxis) + GameSystem::TouchSteerGS * 2.0f * GameSystem::Sensitivity, -1.0f, 1.0f);
  handbrakeInput = Input::GetAxisRaw(handbrakeAxis);
  startEngineInput = Input::GetButton(startEngineButton);

  // The clutch follows the smoothed throttle, so a standing truck keeps it pressed until the
  // throttle has really opened.
  clutchInput = ClutchFor(throttle(), speedKmh());

  // Has to follow the reads above because it overwrites them; clutch, starter and gear requests
  // still pass.
  if (GameSystem::IsCarStoped) {
    brakeInput = 0;
    handbrakeInput = 0.6f;
    throttleInput = 0;
    steerInput = 0;
  }

  const engine::vehicle::Drivetrain* d = drivetrain();
  targetGear = d ? d->currentGear() : targetGear;
  if (Input::GetButtonDown(shiftUpButton)) ++targetGear;
  if (Input::GetButtonDown(shiftDownButton)) --targetGear;
  // Clearing the flag as it is used makes one request shift one gear, not one per frame.
  if (GameSystem::GearUp) {
    ++targetGear;
    GameSystem::GearUp = false;
  }
  if (GameSystem::GearDown) {
    --targetGear;
    GameSystem::GearDown = false;
  }

  if (d && d->hPatternShifter) {
    targetGear = engine::vehicle::Gearbox::kNeutral;
    // The index is the gear itself. With several buttons held the lowest index wins; with none
    // held the target stays neutral.
    for (int gear = 0; gear < static_cast<int>(std::size(kGearButtons)); ++gear)
      if (Input::GetButton(kGearButtons[gear])) {
        targetGear = gear;
        break;
      }
  }
}
