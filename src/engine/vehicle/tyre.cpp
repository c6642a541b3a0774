/*
 * Spring and tyre forces of one wheel, computed from the arguments and the tuning fields alone,
 * with no state kept between steps. Sideways and rolling forces are worked out separately, then
 * cut back to what grip times load allows.
 */
#include "engine/vehicle/tyre.h"

#include <algorithm>
#include <cmath>

namespace engine::vehicle {

float Suspension::Force(float compression, float compressionSpeed, float sprungMass, float gravity) const {
  if (compression <= 0 || sprungMass <= 0) return 0;
  const float omega = 2.0f * 3.14159265f * frequency;
  // Stiffness grows with the mass carried, so the resting compression is gravity / omega² for
  // light and heavy corners alike: about 0.086 m at 1.7 Hz.
  const float k = sprungMass * omega * omega;
  const float c = 2.0f * dampingRatio * sprungMass * omega;
  const float f = k * compression + c * compressionSpeed;
  return std::clamp(f, 0.0f, maxForceShare * sprungMass * gravity);
}

TyreForces Tyre::Solve(float load, float forwardSpeed, float sideSpeed, float driveForce, float brakeForce,
                       float massShare, float dt, float lateralGripScale, float stopMass) const {
  TyreForces out;
  if (load <= 0 || dt <= 0) return out;
  out.lateral = -sideSpeed * massShare / dt * lateralStiffness;

  // Brakes and rolling resistance oppose the roll, but only up to what stops it within this step:
  // beyond that they would push the truck backwards.
  const float resist = std::max(0.0f, brakeForce) + rollingResistance * load;
  const float stop = std::fabs(forwardSpeed) * (stopMass > 0 ? stopMass : massShare) / dt;
  const float held = std::min(resist, stop);
  out.longitudinal = driveForce - (forwardSpeed >= 0 ? held : -held);

  const float maxF = grip * load;
  const float maxLat = maxF * std::clamp(lateralGripScale, 0.0f, 1.0f);
  if (std::fabs(out.lateral) > maxLat) {
    out.lateral = std::copysign(maxLat, out.lateral);
    out.slipping = true;
  }
  const float total = std::hypot(out.longitudinal, out.lateral);
  // Scaling both parts alike keeps the force's direction: 6000 N along and 4000 N across under a
  // 5000 N limit become about 4160 and 2774.
  if (total > maxF && total > 0) {
    const float s = maxF / total;
    out.longitudinal *= s;
    out.lateral *= s;
    out.slipping = true;
  }
  return out;
}

}  // namespace engine::vehicle
