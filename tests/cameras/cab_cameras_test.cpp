/*
 * Checks three camera behaviours in small JSON scenes: a view leaning with the steering, a
 * driver's view turning round for reverse, and a garage view aimed at the chosen truck. Each test
 * writes its input into shared state (GameSystem's statics, Drivetrain::nextGear or the CarNum
 * preference), steps the component or the world, then reads back a field or a rotation. The input
 * takes effect only through that step, so it comes before every check.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math.h"
#include "engine/prefs/prefs.h"
#include "engine/vehicle/drivetrain.h"
#include "game/cameras/cab_cameras.h"
#include "game/session/game_system.h"
#include "support/world_fixture.h"

namespace {

using engine::Vec3;
using engine::vehicle::Drivetrain;
namespace math = engine::math;

Vec3 LocalEuler(engine::Object* o) { return math::ToEuler(o->transform().localRotation()); }
float Angle(float degrees) { return math::DeltaAngle(0, degrees); }  // into (-180, 180]

class CabCameras : public testsupport::WorldFixture {};

TEST_F(CabCameras, SteeringDemandIsSmoothedOverTheLastStepsAndSettlesAtTheDemand) {
  LoadScene("Lean", R"({"objects": [{"name": "Cam", "components": [{"type": "CameraSteerRotation"}]}]})");
  auto* lean = world().Find("Cam")->GetComponent<CameraSteerRotation>();
  GameSystem::TouchSteerGS = 1;
  // Smoothed 1/7, then 13/49: the average weighs them 3 and 1 over 7.
  lean->OnPhysicsStep();
  // Each step moves the smoothed value a seventh of the way to the demand: 0 to 1/7, then 1/7 +
  // (6/7)/7 = 13/49. One step therefore averages 3 * (1/7) / 7 = 3/49.
  EXPECT_NEAR(lean->CameraRotate, 3.0f / 49, 1e-6);
  lean->OnPhysicsStep();
  EXPECT_NEAR(lean->CameraRotate, (1.0f / 7 + 3 * 13.0f / 49) / 7, 1e-6);
  world().RunSeconds(4);
  EXPECT_NEAR(lean->CameraRotate, 1, 1e-3);
  GameSystem::TouchSteerGS = -1;
  world().RunSeconds(4);
  EXPECT_NEAR(lean->CameraRotate, -1, 1e-3);
}

TEST_F(CabCameras, TheViewLeansWithTheSteeringOnlyInTheTiltScheme) {
  struct Case {
    int controlType;
    float multiplier;
    float yaw, roll;
  };
  // The multiplier scales the roll alone: 0.5 * -55 = -27.5, with the yaw still 12. Schemes 1 and
  // 3 expect zero although the scene authors 30 and 40 degrees, so that rotation is overwritten
  // there too.
  for (const Case& c : {Case{2, 1, 12, -55}, Case{2, 0.5f, 12, -27.5f}, Case{1, 1, 0, 0}, Case{3, 1, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "ControlType " << c.controlType << ", multiplier " << c.multiplier);
    GameSystem::ControlType = c.controlType;
    GameSystem::TouchSteerGS = 1;
    LoadScene("Lean", R"({"objects": [{"name": "Cab", "children": [
      {"name": "Cam", "rotation": [20, 30, 40], "components": [
        {"type": "CameraSteerRotation", "CameraRotateMultiplier": )" +
                          std::to_string(c.multiplier) + "}]}]}]}");
    world().RunSeconds(4);
    const Vec3 e = LocalEuler(world().Find("Cab/Cam"));
    EXPECT_NEAR(Angle(e.y), c.yaw, 0.05f);
    EXPECT_NEAR(Angle(e.z), c.roll, 0.05f);
    // The pitch is taken from the rotation's quaternion x, which never passes one degree.
    EXPECT_LT(std::fabs(Angle(e.x)), 1.0f);
  }
}

TEST_F(CabCameras, TheDriversViewLooksBackExactlyWhileReverseIsSelected) {
  // Zero beforehand, so the 2 read after loading has to come from the load.
  Drivetrain::nextGear = 0;
  LoadScene("Cab", R"({"objects": [{"name": "Truck", "components": [{"type": "POV", "PoV": "Truck/Pivot"}],
    "children": [{"name": "Pivot"}]}]})");
  EXPECT_EQ(Drivetrain::nextGear, 2) << "a new level starts in first gear";
  engine::Object* pivot = world().Find("Truck/Pivot");
  for (int gear : {0, 1, 2, -1, 7, 2}) {
    Drivetrain::nextGear = gear;
    world().RunFrames(3);
    // Zero and below look back. The magnitude is compared because a half turn may read as 180 or
    // -180.
    EXPECT_NEAR(std::fabs(Angle(LocalEuler(pivot).y)), gear <= 0 ? 180 : 0, 0.01f) << "nextGear " << gear;
  }
}

TEST_F(CabCameras, LookAtFollowsTheTruckChosenInTheGarageAndIgnoresUnknownNumbers) {
  LoadScene("Garage", R"({"objects": [
    {"name": "Truck1", "position": [10, 0, 0]},
    {"name": "Truck2", "position": [0, 0, 10]},
    {"name": "Cam", "components": [{"type": "LookAt", "Targets": ["Truck1", "Truck2"]}]}]})");
  engine::Object* cam = world().Find("Cam");
  engine::Prefs::SetInt("CarNum", 1);
  world().Frame();
  EXPECT_NEAR(cam->transform().forward().x, 1, 1e-5);
  engine::Prefs::SetInt("CarNum", 2);
  world().Frame();
  EXPECT_NEAR(cam->transform().forward().z, 1, 1e-5);
  // With two targets, 3 is one past the end. The camera last faced Truck2 along z, so an unchanged
  // forward vector shows the view was not turned.
  for (int unknown : {0, 3, -1}) {
    engine::Prefs::SetInt("CarNum", unknown);
    world().Frame();
    EXPECT_EQ(cam->GetComponent<LookAt>()->Target, nullptr);
    EXPECT_NEAR(cam->transform().forward().z, 1, 1e-5) << "CarNum " << unknown << " leaves the view alone";
  }
}

}  // namespace
