#pragma once
// Suspension and tyre forces of one raycast wheel, as arithmetic on numbers the wheel measured:
// how far the spring is pressed, how fast the contact patch slides. The wheel component turns
// them into forces on the body.
namespace engine::vehicle {

// A spring and damper tuned by how it feels rather than by raw rates: the natural frequency of
// the corner's share of the body on it and how much of critical damping it has.
struct Suspension {
  float restLength = 0.35f;  // travel from fully compressed to fully extended, metres
  float frequency = 1.7f;    // Hz
  float dampingRatio = 0.5f;
  float maxForceShare = 6.0f;  // limit on the spring force, in multiples of the corner's weight

  // Newtons pushing the body up for a corner carrying `sprungMass` kilograms; never pulls.
  float Force(float compression, float compressionSpeed, float sprungMass, float gravity = 9.81f) const;
};

struct TyreForces {
  float longitudinal = 0;  // along the wheel's heading, N
  float lateral = 0;       // across it, N
  bool slipping = false;   // the demand exceeded the grip
};

// A simple but stable tyre: across the wheel it takes out the sideways sliding of its share of
// the body within a few steps; along it, it passes the drive and brake forces. Both are held
// inside one friction circle of grip × load.
struct Tyre {
  float grip = 1.0f;              // friction coefficient
  float lateralStiffness = 0.6f;  // share of the sideways slide taken out per step
  float rollingResistance = 0.012f;

  // `driveForce` signed along the heading; `brakeForce` >= 0 opposes the rolling speed but never
  // reverses it within the step.
  // `stopMass` is the share of the body this tyre's brake has to stop (0: `massShare`); the brakes
  // of a truck share the whole body between them by how hard each one holds.
  TyreForces Solve(float load, float forwardSpeed, float sideSpeed, float driveForce, float brakeForce, float massShare,
                   float dt, float lateralGripScale = 1.0f, float stopMass = 0) const;
};

}  // namespace engine::vehicle
