/*
 * Two follow cameras are tested behind a truck that the test moves by hand: CamSmoothFollow, which
 * can trail the direction of travel, and SmoothFollowCS, which trails the heading. Rig() loads the
 * scene and fetches both objects, and Drive() then shifts the truck and runs a frame in turn, so a
 * camera has to work out the travel from changes in position. After enough time to settle, the
 * tests compare distance, height, side and aim. The last test uses a real Rigidbody instead, to
 * tell the drawn pose from the stepped one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "game/cameras/chase_cameras.h"
#include "support/world_fixture.h"

namespace {

using engine::Vec3;
namespace math = engine::math;

// Height is left out because the cameras hold it separately: 10 m back and 5 m up is about 11.2 m
// in a straight line.
float Horizontal(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class ChaseCameras : public testsupport::WorldFixture {
 protected:
  // A truck with no physics, moved by the test, and one chase camera on it.
  void Rig(const std::string& cameraComponent, float truckYaw = 0) {
    LoadScene("Chase", R"({"objects": [
      {"name": "Truck", "rotation": [0, )" +
                           std::to_string(truckYaw) + R"(, 0]},
      {"name": "Cam", "position": [0, 0, -10], "components": [)" +
                           cameraComponent + "]}]}");
    // Some tests call Rig() several times, and the pointers have to be fetched again from each
    // newly loaded scene.
    truck = world().Find("Truck");
    cam = world().Find("Cam");
  }
  // Drives the truck at `velocity` m/s for `seconds` of game time, one move per frame.
  void Drive(const Vec3& velocity, float seconds) {
    // Counts on 60 frames to a second of game time: 3 s is 180 frames, and at 10 m/s each one
    // moves the truck 1/6 m, 30 m in all. A part of a frame is cut off.
    const int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames; ++i) {
      truck->transform().SetPosition(truck->transform().position() + velocity / 60.0f);
      world().Frame();
    }
  }
  Vec3 Truck() const { return truck->transform().position(); }
  Vec3 Cam() const { return cam->transform().position(); }
  engine::Object* truck = nullptr;
  engine::Object* cam = nullptr;
};

TEST_F(ChaseCameras, TheVelocityCameraKeepsItsDistanceAndHeightBehindTheTravel) {
  Rig(R"({"type": "CamSmoothFollow", "target": "Truck"})");
  Drive({0, 0, 10}, 3);
  EXPECT_NEAR(Horizontal(Cam(), Truck()), 10, 1e-3);
  EXPECT_NEAR(Cam().y - Truck().y, 5, 0.05f);
  EXPECT_NEAR(Cam().x, Truck().x, 0.01f);
  EXPECT_LT(Cam().z, Truck().z);
  // Turning onto +x without the truck's heading changing: the camera swings round behind the travel.
  Drive({10, 0, 0}, 4);
  EXPECT_NEAR(Horizontal(Cam(), Truck()), 10, 1e-3);
  EXPECT_NEAR(Cam().z, Truck().z, 0.05f);
  EXPECT_LT(Cam().x, Truck().x);
  // Looks above the truck, by half the camera's height.
  const Vec3 aim = Truck() + Vec3(0, 2.5f, 0) - Cam();
  // The dot product of two unit vectors is 1 when they are parallel; a tolerance of 1e-4 allows
  // about 0.8 degrees.
  EXPECT_NEAR(glm::dot(glm::normalize(aim), cam->transform().forward()), 1, 1e-4);
}

TEST_F(ChaseCameras, ReversingTurnsOnlyTheVelocityCameraAndCreepingTurnsNothing) {
  struct Case {
    const char* what;
    float speed;  // along +z; the truck faces +z
    bool followVelocity;
    bool cameraEndsAhead;  // on the +z side of the truck
  };
  // At -4 m/s the travel points to -z, so behind the travel is the +z side, ahead of the truck's
  // nose. At -0.5 m/s the camera keeps to the heading even with followVelocity on. Standing still
  // gives no direction at all, which is why the angle is also checked for NaN.
  for (const Case& c :
       {Case{"reversing, following travel", -4, true, true}, Case{"reversing, following heading", -4, false, false},
        Case{"creeping backwards", -0.5f, true, false}, Case{"standing", 0, true, false}}) {
    SCOPED_TRACE(c.what);
    Rig(std::string(R"({"type": "CamSmoothFollow", "target": "Truck", "followVelocity": )") +
        (c.followVelocity ? "true" : "false") + "}");
    world().RunFrames(5);
    Drive({0, 0, c.speed}, 6);
    EXPECT_NEAR(Horizontal(Cam(), Truck()), 10, 1e-3);
    EXPECT_EQ(Cam().z > Truck().z, c.cameraEndsAhead);
    // Half a metre at a distance of 10 m is about 3 degrees, so the half turn has to be nearly
    // complete within the six seconds.
    EXPECT_NEAR(Cam().x, Truck().x, 0.5f);
    EXPECT_FALSE(std::isnan(cam->GetComponent<CamSmoothFollow>()->wantedRotationAngle));
  }
}

TEST_F(ChaseCameras, AMoveWhilePausedDoesNotBreakTheVelocityCamera) {
  Rig(R"({"type": "CamSmoothFollow", "target": "Truck"})");
  Drive({0, 0, 10}, 1);
  // No game time passes while the truck jumps, so a velocity taken as distance over time would
  // divide by zero. An infinite or NaN value would then stay in the smoothed state after the
  // pause, which is what the isfinite checks look for.
  engine::Time::timeScale = 0;
  truck->transform().SetPosition({50, 0, 50});  // placed again by code during a pause
  world().RunFrames(3);
  engine::Time::timeScale = 1;
  Drive({0, 0, 10}, 3);
  auto* follow = cam->GetComponent<CamSmoothFollow>();
  ASSERT_TRUE(std::isfinite(follow->currentVelocity.x) && std::isfinite(follow->wantedRotationAngle));
  EXPECT_NEAR(Horizontal(Cam(), Truck()), 10, 1e-3);
  EXPECT_LT(Cam().z, Truck().z);
}

TEST_F(ChaseCameras, TheHeadingCameraTurnsWithTheTruckNotWithItsTravel) {
  Rig(R"({"type": "SmoothFollowCS", "target": "Truck"})", 90);
  Drive({0, 0, 10}, 4);  // sliding sideways along +z while facing +x
  EXPECT_NEAR(Horizontal(Cam(), Truck()), 10, 1e-3);
  // Facing +x puts the camera 10 m towards -x; following the travel would have put it towards -z
  // instead.
  EXPECT_NEAR(Cam().x, Truck().x - 10, 0.05f);
  EXPECT_NEAR(Cam().y - Truck().y, 5, 0.05f);
  // Unlike CamSmoothFollow, this camera aims at the truck's own position with no lift.
  const Vec3 aim = Truck() - Cam();
  EXPECT_NEAR(glm::dot(glm::normalize(aim), cam->transform().forward()), 1, 1e-4);
}

TEST_F(ChaseCameras, NoTargetLeavesTheCameraWhereItIs) {
  for (const char* type : {"CamSmoothFollow", "SmoothFollowCS"}) {
    Rig(std::string(R"({"type": ")") + type + "\"}");
    world().RunFrames(10);
    // Exact equality is intended: with no target the position must not be written at all.
    EXPECT_EQ(Cam(), Vec3(0, 0, -10)) << type;
  }
}

TEST_F(ChaseCameras, AnInterpolatedTruckIsFollowedWhereItIsDrawn) {
  LoadScene("Chase", R"({"objects": [
    {"name": "Truck", "components": [{"type": "BoxCollider"},
      {"type": "Rigidbody", "useGravity": false, "interpolation": 1}]},
    {"name": "Cam", "components": [{"type": "CamSmoothFollow", "target": "Truck"}]}]})");
  auto* body = world().Find("Truck")->GetComponent<engine::Rigidbody>();
  world().Frame();
  body->SetVelocity({0, 0, 15});
  float worstDrawn = 0, worstStepped = 0;
  for (int i = 0; i < 120; ++i) {
    world().Frame();
    // The camera starts at the truck's own position, so the first 30 frames are left out while it
    // takes up its distance.
    if (i < 30) continue;
    const Vec3 c = world().Find("Cam")->transform().position();
    worstDrawn = std::max(worstDrawn, std::fabs(Horizontal(c, body->interpolatedPosition()) - 10));
    worstStepped = std::max(worstStepped, std::fabs(Horizontal(c, body->position()) - 10));
  }
  EXPECT_LT(worstDrawn, 1e-3);
  // At 15 m/s, 0.05 m is about 3.3 ms of travel, the least gap between the two poses that counts
  // as a difference.
  EXPECT_GT(worstStepped, 0.05f) << "the stepped and drawn poses should differ at 15 m/s, or this proves nothing";
}

}  // namespace
