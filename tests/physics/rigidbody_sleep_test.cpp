/*
 * Checks which pushes wake a sleeping rigid body. The fixture loads a small scene and steps the
 * world until the crate falls asleep, then a table of pushes is run against that one crate. It is
 * put back to sleep before each push, so the cases do not depend on one another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/physics/physics.h"
#include "support/world_fixture.h"

namespace {

using engine::ForceMode;
using engine::Rigidbody;
using engine::Vec3;

// A crate lying on the ground, put to sleep; each case pushes it in one way and says whether the
// push should wake it.
class SleepingCrate : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // The ground's top is at -0.5 + 0.5 = 0 and the crate's bottom at 0.2 - 0.2 = 0, so the crate
    // starts in contact and has no drop to settle from.
    LoadScene("Yard", R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
      {"name": "Crate", "position": [0, 0.2, 0],
       "components": [{"type": "Rigidbody", "mass": 20}, {"type": "BoxCollider", "size": [0.4, 0.4, 0.4]}]}
    ]})");
    crate = world().Find("Crate")->GetComponent<Rigidbody>();
    ASSERT_NE(crate, nullptr);
    // Stops at the first frame that finds the crate asleep, and gives up after 180.
    for (int i = 0; i < 180 && !crate->IsSleeping(); ++i) world().Frame();
    ASSERT_TRUE(crate->IsSleeping()) << "a crate lying still falls asleep by itself";
  }
  Rigidbody* crate = nullptr;
};

TEST_F(SleepingCrate, OnlyARealPushThatMayWakeWakesIt) {
  struct Case {
    const char* name;
    std::function<void(Rigidbody&)> push;
    bool wakes;
  };
  const Vec3 zero(0), side(200, 0, 0);
  const Vec3 at(0.1f, 0.3f, 0);
  // The trailing false forbids waking. The cases that leave it out rely on waking being the
  // default, and a zero push must not wake even then.
  const Case cases[] = {
      {"zero force", [&](Rigidbody& r) { r.AddForce(zero); }, false},
      {"zero impulse at a point", [&](Rigidbody& r) { r.AddForceAtPosition(zero, at, ForceMode::Impulse); }, false},
      {"zero torque", [&](Rigidbody& r) { r.AddTorque(zero, ForceMode::VelocityChange); }, false},
      {"zero relative force", [&](Rigidbody& r) { r.AddRelativeForce(zero); }, false},
      {"a force that must not wake", [&](Rigidbody& r) { r.AddForce(side, ForceMode::Force, false); }, false},
      {"an impulse that must not wake",
       [&](Rigidbody& r) { r.AddForceAtPosition(side, at, ForceMode::Impulse, false); }, false},
      {"a force", [&](Rigidbody& r) { r.AddForce(side); }, true},
      {"an impulse at a point", [&](Rigidbody& r) { r.AddForceAtPosition(side, at, ForceMode::Impulse); }, true},
      {"a torque", [&](Rigidbody& r) { r.AddTorque(Vec3(0, 5, 0)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    crate->Sleep();
    ASSERT_TRUE(crate->IsSleeping());
    // Taken anew for each case, because an earlier waking push may have moved the crate.
    const Vec3 before = crate->position();
    c.push(*crate);
    world().Frame();
    EXPECT_EQ(!crate->IsSleeping(), c.wakes);
    if (!c.wakes) {
      // Exact equality is intended, with no tolerance: a body that stays asleep must not drift at
      // all.
      EXPECT_EQ(crate->position(), before) << "a push that does not wake leaves the crate where it lay";
    }
  }
}

}  // namespace
