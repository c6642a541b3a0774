/*
 * Drives the truck of the DrivingRange scene under full throttle and checks where CamSmoothFollow
 * ends up relative to it: ten metres behind the travel and about five above.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/rigidbody.h"
#include "game/cameras/chase_cameras.h"
#include "game/session/game_system.h"
#include "support/world_fixture.h"

namespace {

using engine::Vec3;

class DrivingRangeCameras : public testsupport::WorldFixture {};

// The real truck on the real range, driven by the throttle pedal, with a chase camera put on it.
TEST_F(DrivingRangeCameras, TheChaseCameraStaysTenMetresBehindTheDrivenTruck) {
  ASSERT_TRUE(world().LoadSceneNow("DrivingRange"));
  engine::Object* truck = world().Find("Truck");
  ASSERT_NE(truck, nullptr);
  auto* body = truck->GetComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  body->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
  engine::Object* cam = world().CreateObject("ChaseCam");
  cam->AddComponent<CamSmoothFollow>()->target = truck;

  world().RunSeconds(1);
  GameSystem::TouchThrottleGS = 1;
  world().RunSeconds(6);
  const Vec3 v = body->velocity();
  ASSERT_GT(std::hypot(v.x, v.z), 5.0f) << "the truck should be moving for this to mean anything";
  // The camera is measured against the interpolated position, not the last physics one. Above 5
  // m/s a hundredth of a second is already 5 cm, more than the 1 cm tolerance below.
  const Vec3 drawn = body->interpolatedPosition();
  const Vec3 c = cam->transform().position();
  const Vec3 toTruck(drawn.x - c.x, 0, drawn.z - c.z);
  EXPECT_NEAR(glm::length(toTruck), 10, 1e-2);
  // A cosine above 0.95 allows about 18 degrees between the line to the truck and its travel.
  EXPECT_GT(glm::dot(glm::normalize(toTruck), glm::normalize(Vec3(v.x, 0, v.z))), 0.95f) << "behind the travel";
  EXPECT_NEAR(c.y - drawn.y, 5, 0.5f);
}

}  // namespace
