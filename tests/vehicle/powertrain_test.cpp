/*
 * Checks torque curve, engine, clutch and drivetrain by stepping them by hand in 0.02 s steps,
 * with no scene or physics world. The engine tests share one small engine from TestEngine and feed
 * it shaft speed, throttle and clutch engagement directly. PointTruck closes the loop for the
 * automatic: road speed gives wheel speed, the drivetrain answers with torque, and the torque
 * changes the road speed. State builds up from step to step, so the number of steps in a loop is
 * also a length of time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <cmath>

#include "engine/vehicle/drivetrain.h"
#include "engine/vehicle/powertrain.h"

namespace engine::vehicle {
namespace {

TEST(TorqueCurve, AnEngineSpeedThatIsNotANumberReadsTheFirstPoint) {
  const TorqueCurve curve({{1000, 500}, {2000, 700}, {3000, 400}});
  // A NaN compares false with every number, so a search for the first point above the speed would
  // find none; the curve has to answer with its first point instead.
  EXPECT_FLOAT_EQ(curve.Evaluate(std::nanf("")), 500) << "never a read past the curve's end";
  EXPECT_FLOAT_EQ(curve.Evaluate(-std::numeric_limits<float>::infinity()), 500);
  EXPECT_FLOAT_EQ(curve.Evaluate(std::numeric_limits<float>::infinity()), 400);
}

TEST(TorqueCurve, InterpolatesBetweenPointsAndStaysFlatBeyondThem) {
  const TorqueCurve curve({{2000, 700}, {1000, 500}, {3000, 400}});  // unsorted on purpose
  struct Case {
    float rpm;
    float torque;
  };
  // 1500 is halfway from 1000 to 2000, so 500 + 0.5 * 200 = 600; 2500 gives 700 - 0.5 * 300 = 550.
  // 0 and 9000 take the nearest end point.
  const Case cases[] = {{0, 500}, {1000, 500}, {1500, 600}, {2000, 700}, {2500, 550}, {3000, 400}, {9000, 400}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(curve.Evaluate(c.rpm), c.torque) << c.rpm << " rpm";
  EXPECT_FLOAT_EQ(curve.PeakTorque(), 700);
  EXPECT_FLOAT_EQ(curve.PeakTorqueRpm(), 2000);
  EXPECT_FLOAT_EQ(TorqueCurve().Evaluate(1500), 0);
}

// The curve spans exactly idle to maximum speed, and the engine starts at idle. The 1800 rpm
// between the two is the range the throttle works over below.
Engine TestEngine() {
  Engine e;
  e.idleRpm = 800;
  e.maxRpm = 2600;
  e.torque = TorqueCurve({{800, 400}, {1600, 600}, {2600, 500}});
  e.rpm = 800;
  return e;
}

TEST(Engine, FreeEngineRevsWithTheThrottleAndSettlesAtIdle) {
  Engine e = TestEngine();
  // 100 steps are 2 s, enough to settle at 800 + 0.5 * 1800 = 1700 rpm; the way back down gets 4
  // s.
  for (int i = 0; i < 100; ++i) e.StepFree(0.5f, 0.02f);
  EXPECT_NEAR(e.rpm, 800 + 0.5f * 1800, 1.0f);
  for (int i = 0; i < 200; ++i) e.StepFree(0, 0.02f);
  EXPECT_NEAR(e.rpm, 800, 1.0f);
}

TEST(Engine, RevLimiterCutsTheTorqueAtMaximumSpeed) {
  Engine e = TestEngine();
  e.StepCoupled(2650, 1.0f, 1.0f, 0.02f);
  EXPECT_TRUE(e.limiterActive());
  EXPECT_LE(e.Torque(1.0f), 0.0f) << "no push while the limiter cuts";
  // Once the limiter's moment has passed below maximum speed the torque comes back.
  for (int i = 0; i < 10; ++i) e.StepCoupled(2400, 1.0f, 1.0f, 0.02f);
  EXPECT_FALSE(e.limiterActive());
  EXPECT_GT(e.Torque(1.0f), 0.0f);
}

TEST(Engine, SlippingClutchHoldsTheEngineAboveIdleAndNeverDrags) {
  Engine e = TestEngine();
  // A locked clutch would drag the engine to 0 rpm with the wheels. It has to slip instead, so the
  // engine keeps its own speed.
  e.StepCoupled(0, 1.0f, 1.0f, 0.02f);  // standing truck, clutch closed, full throttle
  EXPECT_GT(e.rpm, e.idleRpm);
  EXPECT_GT(e.Torque(1.0f), 0.0f);
  e.StepCoupled(0, 0.0f, 1.0f, 0.02f);
  EXPECT_FLOAT_EQ(e.rpm, e.idleRpm);
  EXPECT_GE(e.Torque(0.0f), 0.0f) << "a slipping clutch must not pull the truck backwards";
}

TEST(Engine, ShutThrottleBrakesACoupledEngine) {
  Engine e = TestEngine();
  e.StepCoupled(2000, 0.0f, 1.0f, 0.02f);
  // Above idle the closed clutch does not slip, so the engine takes the shaft speed exactly within
  // one step.
  EXPECT_FLOAT_EQ(e.rpm, 2000);
  EXPECT_LT(e.Torque(0.0f), 0.0f);
}

TEST(Engine, StoppedEngineGivesNoTorqueUntilStarted) {
  Engine e = TestEngine();
  e.running = false;
  e.StepCoupled(1500, 1.0f, 1.0f, 0.02f);
  EXPECT_FLOAT_EQ(e.Torque(1.0f), 0.0f);
  e.Start();
  e.StepCoupled(1500, 1.0f, 1.0f, 0.02f);
  EXPECT_GT(e.Torque(1.0f), 0.0f);
}

TEST(Clutch, ClosesGentlyAndOpensQuickly) {
  Clutch c;
  c.Step(1.0f, 0.02f);
  EXPECT_LT(c.engagement, 1.0f);
  // Together with the step above this is 0.22 s of pressed pedal. Starting from exactly zero, one
  // released step then shows engageRate alone.
  for (int i = 0; i < 10; ++i) c.Step(1.0f, 0.02f);
  EXPECT_FLOAT_EQ(c.engagement, 0.0f);
  c.Step(0.0f, 0.02f);
  EXPECT_NEAR(c.engagement, c.engageRate * 0.02f, 1e-6f);
}

// A truck reduced to a point on a flat road: the drivetrain drives it through wheels that roll
// without slipping. What the automatic does over a full-throttle run shows here without any
// physics world.
struct PointTruck {
  float mass = 3000, radius = 0.5f, speed = 0;
  Drivetrain d;
  int upshifts = 0, downshifts = 0;

  void Run(float seconds, float throttle) {
    const float dt = 0.02f;
    int last = d.currentGear();
    for (float t = 0; t < seconds; t += dt) {
      // Metres per second over the wheel's circumference, times 60: 5 m/s on a 0.5 m wheel is
      // about 95 rpm.
      const float wheelRpm = speed / (2 * 3.14159265f * radius) * 60;
      const float torque = d.Step(throttle, speed < 1.1f && throttle <= 0.3f ? 1.0f : 0.0f, false, wheelRpm, dt);
      const float drag = 0.012f * mass * 9.81f + 2.0f * speed * speed;
      // Drag is subtracted even at a standstill, so without the clamp at zero it would push a
      // standing truck backwards.
      speed = std::max(0.0f, speed + (torque / radius - drag) / mass * dt);
      // Gear 1 is neutral and is not stored in last, so 2, 1, 3 counts as one upshift. Leaving
      // neutral or reverse for first counts as none.
      if (d.currentGear() > last && last >= 2) ++upshifts;
      if (d.currentGear() < last && d.currentGear() >= 2) ++downshifts;
      if (d.currentGear() != 1) last = d.currentGear();
    }
  }
};

TEST(Drivetrain, AutomaticClimbsThroughTheGearsUnderFullThrottleWithoutHunting) {
  PointTruck truck;
  truck.d.OnCreate();
  truck.d.automaticGearbox = true;
  truck.d.engine.torque = TorqueCurve({{800, 600}, {1400, 900}, {2000, 880}, {2600, 700}});
  truck.Run(20, 1.0f);
  // Three upshifts without a downshift mean at least the fourth forward gear.
  EXPECT_GE(truck.upshifts, 3);
  EXPECT_EQ(truck.downshifts, 0);
  EXPECT_GT(truck.speed * 3.6f, 50.0f);
  EXPECT_LE(truck.d.engineRpm(), truck.d.maxEngineRpm() * 1.01f);
}

TEST(Drivetrain, TorqueFollowsTheGearsDirection) {
  struct Case {
    int gear;
    float sign;
  };
  const Case cases[] = {{Gearbox::kReverse, -1}, {Gearbox::kNeutral, 0}, {Gearbox::kFirst, 1}, {5, 1}};
  for (const Case& c : cases) {
    Drivetrain d;
    d.OnCreate();
    d.automaticGearbox = false;
    // Closed by hand because the clutch engages gradually and the test takes a single step.
    d.clutch.engagement = 1;
    d.EngageGear(c.gear);
    const float t = d.Step(1.0f, 0.0f, false, 0.0f, 0.02f);
    // Multiplying by the sign makes reverse's negative torque positive, so one comparison serves
    // both directions. Neutral needs its own check, as its product is zero.
    if (c.sign == 0) EXPECT_FLOAT_EQ(t, 0.0f) << "gear " << c.gear;
    else EXPECT_GT(t * c.sign, 0.0f) << "gear " << c.gear;
  }
}

TEST(Drivetrain, PressedClutchLetsNothingThroughAndTheEngineRevsFree) {
  Drivetrain d;
  d.OnCreate();
  d.automaticGearbox = false;
  float t = 0;
  for (int i = 0; i < 60; ++i) t = d.Step(1.0f, 1.0f, false, 0.0f, 0.02f);
  EXPECT_FLOAT_EQ(t, 0.0f);
  EXPECT_GT(d.engineRpm(), 0.9f * d.maxEngineRpm());
}

}  // namespace
}  // namespace engine::vehicle
