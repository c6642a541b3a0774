/*
 * Checks that a loaded truck parked on a slope goes to sleep in the physics engine, stays put, and
 * wakes when the handbrake is let go. SetUp moves the truck and its crates onto the ramp as one
 * rigid group and queues the handbrake before the first frame runs. The tests then advance time
 * with Run and judge the outcome by the number of sleeping bodies, the distance travelled and the
 * bed trigger's count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/core/cargo_counter.h"
#include "game/session/game_system.h"
#include "game/vehicle/axis_car_controller.h"
#include "support/world_fixture.h"

namespace {

using engine::Object;
using engine::Quat;
using engine::Rigidbody;
using engine::Vec3;

// The loaded truck of the driving range, parked on the range's ramp with the handbrake on.
class ParkedTruck : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    ASSERT_TRUE(world().LoadSceneNow("DrivingRange"));
    truck = world().Find("Truck");
    ASSERT_NE(truck, nullptr);
    body = truck->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    for (const auto& c : world().Find("Cargo")->children()) crates.push_back(c->GetComponent<Rigidbody>());
    // With no crates, the checks on the whole load would pass without testing anything.
    ASSERT_FALSE(crates.empty());
    counter = world().Find("Truck/BedTrigger")->GetComponent<TrigerCounter>();
    ASSERT_NE(counter, nullptr);

    // The truck stood on flat ground at the origin: turn it and its load onto the ramp's top.
    const engine::Transform& ramp = world().Find("Ramp")->transform();
    const Quat tilt = ramp.rotation();
    const Vec3 top = ramp.position() + tilt * Vec3(0, 0.3f, 0);
    auto place = [&](Object& o) {
      // Positions are taken relative to the origin, turned by the ramp's tilt and shifted to its
      // top. Truck and crates get the same treatment, so their distances to each other do not
      // change.
      o.transform().SetPosition(top + tilt * o.transform().position());
      // The tilt goes on the left, so it turns the object in world space on top of the rotation it
      // already has.
      o.transform().SetRotation(tilt * o.transform().rotation());
    };
    place(*truck);
    for (Rigidbody* c : crates) place(c->object());
    ASSERT_TRUE(engine::Input::QueueNamedAxis("Handbrake", 1.0f));
  }

  void Run(float seconds) {
    // Counts on 60 frames a second. Adding 0.5 rounds to the nearest frame: 3.0f / 60 gives 3
    // frames even if the product comes out slightly below 3.
    for (int i = 0, frames = static_cast<int>(seconds * 60 + 0.5f); i < frames; ++i) world().Frame();
  }
  int Asleep() const {
    int n = body->IsSleeping() ? 1 : 0;
    for (const Rigidbody* c : crates) n += c->IsSleeping() ? 1 : 0;
    return n;
  }

  Object* truck = nullptr;
  Rigidbody* body = nullptr;
  std::vector<Rigidbody*> crates;
  TrigerCounter* counter = nullptr;
};

TEST_F(ParkedTruck, FallsAsleepWithItsLoadDoesNotCreepAndLosesNothing) {
  Run(8);
  const int all = static_cast<int>(crates.size()) + 1;
  ASSERT_EQ(Asleep(), all) << "the truck and every crate sleep once the handbrake holds them";
  const float loaded = counter->TrigerCount;
  EXPECT_EQ(loaded, static_cast<float>(crates.size())) << "every crate is still on the bed";
  // Measured after the 8 seconds of settling, so the sinking of the suspension and crates does not
  // count as creep.
  const Vec3 from = truck->transform().position();
  Run(60);
  EXPECT_LT(glm::length(truck->transform().position() - from), 0.01f) << "a parked truck does not creep";
  EXPECT_EQ(counter->TrigerCount, loaded);
  EXPECT_EQ(Asleep(), all) << "nothing woke while nobody touched the controls";
}

TEST_F(ParkedTruck, ATouchOfTheControlsWakesTheTruckAndItsLoadAtOnce) {
  Run(8);
  ASSERT_EQ(Asleep(), static_cast<int>(crates.size()) + 1);
  // Queues the axis without a value, which lets go of the 1.0 set in SetUp.
  ASSERT_TRUE(engine::Input::QueueNamedAxis("Handbrake", std::nullopt));
  // Three frames are the whole allowance for waking; a body still asleep after them fails the
  // test.
  Run(3.0f / 60);
  EXPECT_EQ(Asleep(), 0) << "releasing the handbrake wakes the truck and every crate on it";
  const Vec3 from = truck->transform().position();
  Run(2);
  EXPECT_GT(glm::length(truck->transform().position() - from), 0.2f) << "off the handbrake it rolls down the ramp";
}

}  // namespace
