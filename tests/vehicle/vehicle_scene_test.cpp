/*
 * Drives a complete truck, loaded from its data file, through the physics world and checks how it
 * behaves on the road. Each test sets the gearbox options on the drivetrain, holds pedals or
 * steering through the controller's scripted input, lets simulated time pass with RunFor and then
 * reads speed, gear and position. Input stays as set until a test changes it, so the order of
 * pedal changes is the driving script. Limits are bands rather than exact values, because the
 * results come out of a simulation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/vehicle/drivetrain.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/wheel.h"
#include "support/world_fixture.h"

namespace engine::vehicle {
namespace {

// A truck from its data file on an endless flat ground, driven by the plain controller.
class VehicleScene : public testsupport::WorldFixture {
 protected:
  // The base fixture goes first because the scene is loaded into its world. A failed ASSERT here
  // keeps GoogleTest from running the test body, so the tests use the three pointers without
  // checking them.
  void SetUp() override {
    WorldFixture::SetUp();
    // Both triangles are wound so that their edge cross product points up, towards the truck,
    // which starts 2 cm above the ground.
    LoadScene("Flat", R"({"objects": [
      {"name": "Ground", "layer": "Terrain", "components": [{"type": "MeshCollider",
        "vertices": [[-5000, 0, -5000], [-5000, 0, 5000], [5000, 0, 5000], [5000, 0, -5000]],
        "triangles": [0, 1, 2, 0, 2, 3]}]},
      {"name": "Truck", "position": [0, 0.02, 0],
       "components": [{"type": "VehicleController", "setupFile": "trucks/1.json"}]}
    ]})");
    truck = world().Find("Truck");
    ASSERT_NE(truck, nullptr);
    controller = truck->GetComponent<VehicleController>();
    ASSERT_NE(controller, nullptr);
    drivetrain = controller->drivetrain();
    ASSERT_NE(drivetrain, nullptr);
  }

  Object* truck = nullptr;
  VehicleController* controller = nullptr;
  Drivetrain* drivetrain = nullptr;
};

// Counts the gear changes upwards between forward gears, neutral in between not counted.
struct GearWatch {
  // last starts below kFirst, so the first gear seen is not counted as a change.
  int last = -1, ups = 0, downs = 0;
  void See(int gear) {
    if (gear == Gearbox::kNeutral) return;
    if (last >= Gearbox::kFirst && gear > last) ++ups;
    // Going from first to reverse is not a downshift, hence the second bound on gear.
    if (last >= Gearbox::kFirst && gear < last && gear >= Gearbox::kFirst) ++downs;
    last = gear;
  }
};

TEST_F(VehicleScene, SettlesOnItsWheelsAndStaysPut) {
  RunFor(3);
  float load = 0;
  for (const Wheel* w : controller->wheels()) {
    EXPECT_TRUE(w->grounded) << w->object().name();
    load += w->load;
  }
  // At rest the wheel loads must add up to the truck's weight, mass times 9.81, within 2 percent.
  EXPECT_NEAR(load, controller->body()->mass() * 9.81f, 0.02f * controller->body()->mass() * 9.81f)
      << "the springs carry the truck";
  EXPECT_LT(controller->speedKmh(), 0.1f);
  const Vec3 before = truck->transform().position();
  RunFor(2);
  EXPECT_LT(glm::length(truck->transform().position() - before), 0.01f) << "a standing truck does not creep";
}

TEST_F(VehicleScene, FullThrottleClimbsThroughTheGearsAndTheGovernorHoldsTopSpeed) {
  drivetrain->automaticGearbox = true;
  controller->scriptedInput.throttle = 1;
  GearWatch gears;
  float at40 = -1, t = 0;
  // An ASSERT inside the lambda returns from that one call only; the run itself goes on.
  RunFor(15, [&] {
    t += 1.0f / 60;
    gears.See(drivetrain->currentGear());
    // A negative at40 means not reached yet, so only the first crossing is recorded.
    if (at40 < 0 && controller->speedKmh() > 40) at40 = t;
    ASSERT_LE(drivetrain->engineRpm(), drivetrain->maxEngineRpm() * 1.02f);
  });
  EXPECT_GT(at40, 0) << "40 km/h within 15 s";
  EXPECT_GE(gears.ups, 2);
  EXPECT_EQ(gears.downs, 0) << "no hunting on the flat";
  EXPECT_FLOAT_EQ(VehicleController::Speed, controller->speedMs() * 3.6f);
  // The throttle is still held from above. The lower bound shows that the truck gets near its top
  // speed, the upper one that it is held there.
  RunFor(60);
  EXPECT_LE(controller->speedKmh(), controller->topSpeedKmh + 1.0f);
  EXPECT_GT(controller->speedKmh(), controller->topSpeedKmh - 10.0f);
}

TEST_F(VehicleScene, ManualFirstGearRunsIntoTheRevLimiterAndGoesNoFaster) {
  drivetrain->automaticGearbox = false;
  controller->scriptedInput.throttle = 1;
  float top = 0;
  RunFor(12, [&] {
    top = std::max(top, controller->speedKmh());
    ASSERT_EQ(drivetrain->currentGear(), Gearbox::kFirst);
  });
  // First gear tops out where the engine reaches its maximum speed.
  const float wheelRpmAtMax = drivetrain->maxEngineRpm() / drivetrain->gearbox.TotalRatio();
  // Wheel turns per second times circumference, then to km/h: 100 rpm on a 0.5 m wheel is about
  // 18.8 km/h. The ratio is first gear's, since the run never left it.
  const float topKmh = wheelRpmAtMax / 60.0f * 2.0f * math::kPi * controller->wheels()[0]->radius * 3.6f;
  EXPECT_LT(top, topKmh * 1.05f);
  EXPECT_GT(top, topKmh * 0.85f);
}

TEST_F(VehicleScene, BrakesStopTheTruckShortAndTheHandbrakeHoldsIt) {
  drivetrain->automaticGearbox = true;
  // With automatic reverse on, a brake held at a standstill would drive the truck backwards.
  drivetrain->automaticReverse = false;
  controller->scriptedInput.throttle = 1;
  RunFor(15, [&] {
    if (controller->speedKmh() > 40) {
      controller->scriptedInput.throttle = 0;
      controller->scriptedInput.brake = 1;
    }
  });
  // The loop below has no time limit, so a truck that cannot reach 40 km/h has to end the test
  // here.
  ASSERT_EQ(controller->scriptedInput.brake, 1) << "40 km/h was reached";
  controller->scriptedInput.brake = 0;
  controller->scriptedInput.throttle = 1;
  while (controller->speedKmh() < 40) RunFor(1.0f / 60);
  // At least 40 / 3.6 = 11.1 m/s. A 0.5 g stop from there takes v * v / 9.81, about 12.6 m, so the
  // limit is about 25 m.
  const float v = controller->speedMs();
  controller->scriptedInput.throttle = 0;
  controller->scriptedInput.brake = 1;
  const Vec3 from = truck->transform().position();
  RunFor(6);
  EXPECT_LT(controller->speedKmh(), 0.2f);
  // Stopping from v within twice the distance of a 0.5 g stop, pedal travel included.
  EXPECT_LT(glm::length(truck->transform().position() - from), 2.0f * v * v / (2 * 0.5f * 9.81f));
  // The foot brake is released so that the handbrake alone has to hold.
  controller->scriptedInput.brake = 0;
  controller->scriptedInput.handbrake = 1;
  const Vec3 held = truck->transform().position();
  RunFor(3);
  EXPECT_LT(glm::length(truck->transform().position() - held), 0.05f);
}

TEST_F(VehicleScene, SteeringRightTurnsTheTruckRight) {
  drivetrain->automaticGearbox = true;
  controller->scriptedInput.throttle = 0.5f;
  // The truck needs some speed first, as steering does not turn a standing one.
  RunFor(4);
  controller->scriptedInput.steer = 1;
  const Vec3 forwardBefore = truck->transform().forward();
  RunFor(1.5f);
  // For level headings the y of the cross product is the sine of the turn, positive towards +x;
  // 0.05 is about 3 degrees.
  const Vec3 f = truck->transform().forward();
  // Right is +x when facing +z: the heading swings towards it.
  EXPECT_GT(glm::cross(forwardBefore, f).y, 0.05f);
  EXPECT_LT(std::fabs(truck->transform().up().y - 1.0f), 0.1f) << "and stays on its wheels";
}

TEST_F(VehicleScene, AutomaticReverseDrivesBackOnTheBrakeAndTheThrottleStopsItThenGoesForward) {
  drivetrain->automaticGearbox = true;
  drivetrain->automaticReverse = true;
  controller->scriptedInput.brake = 1;
  RunFor(0.2f);
  EXPECT_EQ(drivetrain->currentGear(), Gearbox::kReverse);
  EXPECT_EQ(Drivetrain::nextGear, Gearbox::kReverse);
  EXPECT_TRUE(controller->reversing());
  RunFor(4);
  EXPECT_LT(controller->forwardSpeedMs(), -1.5f) << "the held brake pedal drives backwards";

  controller->scriptedInput.brake = 0;
  controller->scriptedInput.throttle = 1;
  float slowest = 1e9f;
  bool stoppedFirst = false;
  RunFor(6, [&] {
    // stoppedFirst needs both: a reading under 0.6 m/s at some time, and forward speed above 1 m/s
    // at that moment or later.
    slowest = std::min(slowest, controller->speedMs());
    if (controller->forwardSpeedMs() > 1.0f && slowest < 0.6f) stoppedFirst = true;
  });
  EXPECT_TRUE(stoppedFirst) << "the throttle pedal first stops the reversing truck";
  EXPECT_EQ(drivetrain->currentGear() >= Gearbox::kFirst, true);
  EXPECT_FALSE(controller->reversing());
  EXPECT_GT(controller->forwardSpeedMs(), 2.0f) << "then takes it forward";
}

TEST_F(VehicleScene, WithoutAutomaticReverseBrakingAtAStandstillOnlyBrakes) {
  drivetrain->automaticGearbox = true;
  drivetrain->automaticReverse = false;
  controller->scriptedInput.brake = 1;
  // Much longer than the 0.2 s in which the test above has already selected reverse.
  RunFor(3);
  EXPECT_EQ(drivetrain->currentGear(), Gearbox::kFirst);
  EXPECT_FALSE(controller->reversing());
  EXPECT_LT(controller->speedKmh(), 0.1f);
}

}  // namespace
}  // namespace engine::vehicle
