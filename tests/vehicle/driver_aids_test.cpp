/*
 * Checks pedal and steering smoothing, automatic reverse, the steering limit, suspension, tyre
 * forces and crash loudness by calling them directly, with no world running. Each test feeds fixed
 * inputs and compares the result with a number worked out by hand or from the object's own
 * settings. Smoothing carries its pedals and wheel from one Step to the next, so the order of the
 * calls matters there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/vehicle/driver_input.h"
#include "engine/vehicle/tyre.h"

namespace engine::vehicle {
namespace {

TEST(InputSmoothing, PedalsRiseAtTheirRateAndOnlyThePositivePartCounts) {
  InputSmoothing s;
  DriverInput in;
  in.throttle = 1;
  in.brake = -1;
  s.Step(in, 0.1f);
  EXPECT_NEAR(s.throttle, s.throttleRise * 0.1f, 1e-6f);
  EXPECT_FLOAT_EQ(s.brake, 0.0f);
  // With the step above this makes 2.1 seconds, enough for a rise of about half a pedal per
  // second; further steps must hold at exactly 1.
  for (int i = 0; i < 20; ++i) s.Step(in, 0.1f);
  EXPECT_FLOAT_EQ(s.throttle, 1.0f);
  in.throttle = 0;
  s.Step(in, 0.1f);
  EXPECT_NEAR(s.throttle, 1.0f - s.throttleFall * 0.1f, 1e-6f);
}

TEST(InputSmoothing, SteeringComesBackFasterThanItWindsOn) {
  InputSmoothing s;
  DriverInput in;
  in.steer = 1;
  s.Step(in, 0.1f);
  const float wound = s.steer;
  EXPECT_NEAR(wound, s.steerRate * 0.1f, 1e-6f);
  in.steer = 0;
  // Half the earlier step, so a return up to twice as fast as winding on does not reach the
  // centre, where the plain subtraction below would stop being true.
  s.Step(in, 0.05f);
  EXPECT_NEAR(s.steer, wound - s.steerReturnRate * 0.05f, 1e-6f);
  in.steer = -3;  // out of range asks for full lock, no more
  for (int i = 0; i < 50; ++i) s.Step(in, 0.1f);
  EXPECT_FLOAT_EQ(s.steer, -1.0f);
}

TEST(AutomaticReverse, EngagesOnlyAtAStandstillAndThrottleWinsOverBrake) {
  AutomaticReverse r;
  using E = AutomaticReverse::Engage;
  struct Case {
    float throttle, brake, speed;
    E expected;
  };
  // The speed limit includes 0.5 and leaves out 0.51, and a slow backward roll of -0.4 passes too.
  // A pedal of 0.1 is enough, negative pedals count as released, and with both pressed first gear
  // wins.
  const Case cases[] = {
      {0, 1, 0, E::Reverse},  {0, 0.1f, 0.5f, E::Reverse}, {0, 1, 0.51f, E::None},
      {1, 0, 0.5f, E::First}, {1, 0, 3, E::None},          {1, 1, 0, E::First},
      {0, 0, 0, E::None},     {-1, -1, 0, E::None},        {0, 1, -0.4f, E::Reverse},
  };
  for (const Case& c : cases)
    EXPECT_EQ(r.Decide(c.throttle, c.brake, c.speed), c.expected)
        << "throttle " << c.throttle << " brake " << c.brake << " speed " << c.speed;
}

TEST(AutomaticReverse, TradesThePedalsOnlyWhileReversing) {
  AutomaticReverse r;
  float throttle = 0.2f, brake = 0.9f;
  r.Swap(throttle, brake);
  EXPECT_FLOAT_EQ(throttle, 0.2f);
  r.reversing = true;
  r.Swap(throttle, brake);
  EXPECT_FLOAT_EQ(throttle, 0.9f);
  EXPECT_FLOAT_EQ(brake, 0.2f);
}

TEST(SteeringLimit, LockShrinksWithSpeedInBothDirections) {
  // 30 degrees at rest, falling evenly to 10 at speed 80: at 40 that is 30 - 20 / 2 = 20. Beyond
  // 80 it stays at 10, so half a turn of input at 200 gives 5.
  SteeringLimit s{30, 10, 80};
  EXPECT_FLOAT_EQ(s.AngleFor(1, 0), 30);
  EXPECT_FLOAT_EQ(s.AngleFor(-1, 40), -20);
  EXPECT_FLOAT_EQ(s.AngleFor(1, -40), 20) << "reversing fast counts as fast";
  EXPECT_FLOAT_EQ(s.AngleFor(0.5f, 200), 5);
  EXPECT_FLOAT_EQ(s.AngleFor(2, 0), 30);
}

TEST(Suspension, CarriesItsCornerAtTheStaticCompressionAndNeverPulls) {
  Suspension s;
  const float mass = 800, omega = 2 * 3.14159265f * s.frequency;
  // A spring of stiffness mass x omega² carries mass x g at a compression of g / omega², so the
  // mass cancels out.
  const float staticCompression = 9.81f / (omega * omega);
  EXPECT_NEAR(s.Force(staticCompression, 0, mass), mass * 9.81f, 1.0f);
  EXPECT_GT(s.Force(staticCompression, 0.5f, mass), s.Force(staticCompression, 0, mass))
      << "damping resists compression";
  EXPECT_FLOAT_EQ(s.Force(0.01f, -50, mass), 0.0f) << "a fast rebound must not suck the body down";
  EXPECT_FLOAT_EQ(s.Force(0, 0, mass), 0.0f);
  EXPECT_LE(s.Force(10, 100, mass), s.maxForceShare * mass * 9.81f);
}

TEST(Tyre, ForcesStayInsideTheFrictionCircle) {
  Tyre t;
  t.grip = 0.8f;
  // The circle's radius is 0.8 x 10000 = 8000, which the drive of 20000 exceeds even without the
  // sideways slide. The gentle case asks for 500 and stays well inside.
  const float load = 10000;
  const TyreForces f = t.Solve(load, 10, 4, 20000, 0, 1000, 0.02f);
  EXPECT_TRUE(f.slipping);
  EXPECT_LE(std::hypot(f.longitudinal, f.lateral), t.grip * load * 1.0001f);
  EXPECT_LT(f.lateral, 0) << "the tyre pushes against the sideways slide";

  const TyreForces gentle = t.Solve(load, 10, 0.01f, 500, 0, 1000, 0.02f);
  EXPECT_FALSE(gentle.slipping);
  EXPECT_NEAR(gentle.longitudinal, 500 - t.rollingResistance * load, 1e-2f);
}

TEST(Tyre, BrakesStopTheRollButNeverReverseIt) {
  Tyre t;
  // Stopping takes 0.05 x 1000 / 0.02 = 2500, far less than the brake of 50000, so applying the
  // brake in full would throw the wheel into reverse.
  const float mass = 1000, dt = 0.02f;
  const TyreForces f = t.Solve(8000, 0.05f, 0, 0, 50000, mass, dt);
  // The force that just stops 0.05 m/s of a 1000 kg share in one step, and no more.
  EXPECT_NEAR(f.longitudinal, -0.05f * mass / dt, 1e-2f);
  const TyreForces back = t.Solve(8000, -0.05f, 0, 0, 50000, mass, dt);
  EXPECT_NEAR(back.longitudinal, 0.05f * mass / dt, 1e-2f);
  const TyreForces still = t.Solve(8000, 0, 0, 0, 50000, mass, dt);
  EXPECT_FLOAT_EQ(still.longitudinal, 0.0f);
}

TEST(Tyre, UnloadedTyreHasNoGrip) {
  const TyreForces f = Tyre{}.Solve(0, 10, 5, 1000, 1000, 1000, 0.02f);
  EXPECT_FLOAT_EQ(f.longitudinal, 0);
  EXPECT_FLOAT_EQ(f.lateral, 0);
}

}  // namespace
}  // namespace engine::vehicle

#include "engine/vehicle/vehicle_sound.h"

namespace engine::vehicle {
namespace {

TEST(CrashStrength, GrowsWithSpeedAndHowSquarelyTheContactWasMet) {
  struct Case {
    Vec3 velocity, normal;
    float strength;
  };
  // The values follow clamp01(speed / 10) x clamp01(0.3 + cos), with cos taken between the
  // reversed velocity and the normal. Head-on at 5 m/s gives 0.5 x 1, grazing at 12 gives 1 x 0.3.
  // A zero velocity has no direction and must still give 0.
  const Case cases[] = {
      {{0, 0, -12}, {0, 0, 1}, 1.0f},                                 // head-on, fast: full strength
      {{0, 0, -5}, {0, 0, 1}, 0.5f},                                  // head-on at 5 m/s
      {{12, 0, 0}, {0, 0, 1}, 0.3f},                                  // grazing along the surface: only the 0.3
      {{0, 0, 9}, {0, 0, 2}, 0.9f},                                   // the normal's length does not matter
      {{0, 0, 0}, {0, 1, 0}, 0.0f},   {{6, 0, -8}, {0, 0, 1}, 1.0f},  // 10 m/s at cos 0.8: 1 x clamp01(1.1)
      {{8, 0, -6}, {0, 0, 1}, 0.9f},  // 10 m/s at cos 0.6: 1 x 0.9, not above the threshold
  };
  for (const Case& c : cases)
    EXPECT_NEAR(VehicleSound::CrashStrength(c.velocity, c.normal), c.strength, 1e-5f)
        << c.velocity.x << ", " << c.velocity.z;
}

}  // namespace
}  // namespace engine::vehicle
