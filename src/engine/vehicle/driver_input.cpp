/*
 * Shapes the raw pedals and wheel before they drive the vehicle. Smoothing carries its own state
 * from step to step, while the reverse aid and the steering limit compute from their arguments and
 * settings, leaving `reversing` to be set by the caller.
 */
#include "engine/vehicle/driver_input.h"

#include <cmath>

#include "engine/core/math.h"

namespace engine::vehicle {

void InputSmoothing::Step(const DriverInput& wanted, float dt) {
  auto follow = [dt](float current, float target, float rise, float fall) {
    return math::MoveTowards(current, target, (target > current ? rise : fall) * dt);
  };
  throttle = follow(throttle, math::Clamp01(wanted.throttle), throttleRise, throttleFall);
  brake = follow(brake, math::Clamp01(wanted.brake), brakeRise, brakeFall);
  handbrake = follow(handbrake, math::Clamp01(wanted.handbrake), handbrakeRate, handbrakeRate);
  const float s = math::Clamp(wanted.steer, -1.0f, 1.0f);
  // Letting go of the wheel (or turning it the other way) is quicker than winding it on.
  const bool returning = std::fabs(s) < std::fabs(steer) || s * steer < 0;
  // The quicker rate lasts until the wheel crosses centre: from 0.5 towards -0.5 the product is
  // negative, and once `steer` is below zero the winding rate applies.
  steer = math::MoveTowards(steer, s, (returning ? steerReturnRate : steerRate) * dt);
}

AutomaticReverse::Engage AutomaticReverse::Decide(float throttle, float brake, float speedMs) const {
  if (std::fabs(speedMs) > standstillSpeed) return Engage::None;
  if (throttle > 0) return Engage::First;
  if (brake > 0) return Engage::Reverse;
  return Engage::None;
}

void AutomaticReverse::Swap(float& throttle, float& brake) const {
  if (!reversing) return;
  const float t = throttle;
  throttle = brake;
  brake = t;
}

float SteeringLimit::AngleFor(float steer, float speedKmh) const {
  // With the defaults, 40 km/h gives t = 0.5 and 23.5 degrees at full lock. A fade speed of zero
  // keeps `maxAngle` at any speed.
  const float t = fadeSpeedKmh > 0 ? math::Clamp01(std::fabs(speedKmh) / fadeSpeedKmh) : 0.0f;
  return math::Clamp(steer, -1.0f, 1.0f) * (maxAngle + (highSpeedAngle - maxAngle) * t);
}

}  // namespace engine::vehicle
