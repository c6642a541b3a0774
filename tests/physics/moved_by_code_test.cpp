// Bodies and colliders at rest cost one compare per link of their chain each step, so every way
// code can move a transform, itself or anywhere above it, has to be seen by that compare.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "support/world_fixture.h"

namespace {

using engine::BoxCollider;
using engine::Object;
using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

constexpr const char* kYard = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
  {"name": "Stand", "children": [
    {"name": "Holder", "children": [
      {"name": "Crate", "position": [1, 0.2, 0],
       "components": [{"type": "Rigidbody", "mass": 20}, {"type": "BoxCollider", "size": [0.4, 0.4, 0.4]}]}
    ]}
  ]},
  {"name": "Other", "position": [-3, 0, 0]},
  {"name": "Cart", "position": [0, 0.25, 6],
   "components": [{"type": "Rigidbody", "mass": 40}, {"type": "BoxCollider", "size": [2, 0.5, 2]}],
   "children": [{"name": "Side", "position": [0.9, 0.5, 0], "components": [{"type": "BoxCollider", "size": [0.2, 0.5, 2]}]}]},
  {"name": "Posts", "position": [0, 0, -6], "children": [
    {"name": "Post", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [0.5, 2, 0.5]}]}
  ]}
]})";

// Midpoint of the collider's world bounds, as the physics holds them. With Posts at z = -6 and
// Post at local (0, 1, 0) it gives y = 1 and z = -6, so a change in a parent shows here too.
Vec3 BoundsCentre(const BoxCollider& c) {
  Vec3 lo, hi;
  c.GetBounds(lo, hi);
  return (lo + hi) * 0.5f;
}

class MovedByCode : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Settle();
  }
  // The yard loaded in a fresh world, its crate and cart asleep.
  void Settle() {
    // The restart ends the old world, so the body pointers have to be looked up again after the
    // load.
    RestartWorld();
    LoadScene("Yard", kYard);
    crate = Get<Rigidbody>("Stand/Holder/Crate");
    cart = Get<Rigidbody>("Cart");
    // Stops at the first frame with both asleep. The cap of 300 frames turns a body that stays
    // awake into a failed assert instead of an endless loop.
    for (int i = 0; i < 300 && !(crate->IsSleeping() && cart->IsSleeping()); ++i) world().Frame();
    ASSERT_TRUE(crate->IsSleeping());
    ASSERT_TRUE(cart->IsSleeping());
  }

 public:
  template <class T> T* Get(const std::string& path) {
    Object* o = world().Find(path);
    EXPECT_NE(o, nullptr) << path;
    // A missing path is recorded as a failure and yields null, so the caller still has to check or
    // assert before using the pointer.
    return o ? o->GetComponent<T>() : nullptr;
  }
  // Public because the case lambdas call it through a MovedByCode reference, which protected
  // access from a derived test class does not allow. The path must exist, as the result of Find is
  // dereferenced unchecked.
  Transform& At(const std::string& path) { return world().Find(path)->transform(); }
  // Frames up to and including the next physics step.
  void NextStep() {
    const auto* physics = world().GetSystem<engine::PhysicsWorld>();
    // A frame can pass without a physics step, so the wait is on the step counter and not on a
    // number of frames.
    const int64_t before = physics->stepCount();
    while (physics->stepCount() == before) world().Frame();
  }

  // Borrowed from the current world and replaced by each Settle.
  Rigidbody* crate = nullptr;
  Rigidbody* cart = nullptr;
};

TEST_F(MovedByCode, ASleepingBodyFollowsEveryMoveOfItselfAndOfWhatIsAboveIt) {
  // A positive quarter turn about y takes (1, 0.2, 0) to (0, 0.2, -1).
  const Quat quarterTurn = glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0));
  struct Case {
    const char* name;
    // A std::function, since the rotation case captures quarterTurn.
    std::function<void(MovedByCode&)> move;
    Vec3 expected;  // where the crate is afterwards, in the world
  };
  // Each expected position leaves the crate standing on the ground, so it can also be checked
  // after a long wait. Doubling Holder's scale lifts the centre from 0.2 to 0.4, which is half of
  // the doubled 0.8 m height. Under Other at x = -3 the kept local x of 1 becomes -2.
  const Case cases[] = {
      {"its own SetPosition", [](MovedByCode& t) { t.At("Stand/Holder/Crate").SetPosition(Vec3(2, 0.2f, 0)); },
       Vec3(2, 0.2f, 0)},
      {"its own SetLocalPosition",
       [](MovedByCode& t) { t.At("Stand/Holder/Crate").SetLocalPosition(Vec3(1, 0.2f, 2)); }, Vec3(1, 0.2f, 2)},
      {"its own Translate", [](MovedByCode& t) { t.At("Stand/Holder/Crate").Translate(Vec3(0, 0, -1), true); },
       Vec3(1, 0.2f, -1)},
      {"its parent's SetPosition", [](MovedByCode& t) { t.At("Stand/Holder").SetPosition(Vec3(3, 0, 0)); },
       Vec3(4, 0.2f, 0)},
      {"its parent's SetRotation", [&](MovedByCode& t) { t.At("Stand/Holder").SetRotation(quarterTurn); },
       Vec3(0, 0.2f, -1)},
      {"its parent's SetLocalScale", [](MovedByCode& t) { t.At("Stand/Holder").SetLocalScale(Vec3(2, 2, 2)); },
       Vec3(2, 0.4f, 0)},
      {"its grandparent's SetLocalEulerAngles",
       [](MovedByCode& t) { t.At("Stand").SetLocalEulerAngles(Vec3(0, 180, 0)); }, Vec3(-1, 0.2f, 0)},
      {"its grandparent's Translate", [](MovedByCode& t) { t.At("Stand").Translate(Vec3(0, 0, -3)); },
       Vec3(1, 0.2f, -3)},
      {"a new parent, local pose kept",
       [](MovedByCode& t) { t.At("Stand/Holder/Crate").SetParent(&t.At("Other"), false); }, Vec3(-2, 0.2f, 0)},
      {"its parent given a new parent", [](MovedByCode& t) { t.At("Stand/Holder").SetParent(&t.At("Other"), false); },
       Vec3(-2, 0.2f, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the untouched yard, so the moves do not add up.
    Settle();
    c.move(*this);
    NextStep();
    // Reached through the body, because after a new parent the old path no longer leads to the
    // crate.
    const Object& o = crate->object();
    EXPECT_NEAR(glm::length(crate->position() - c.expected), 0, 0.02f)
        << "Bullet holds the body at " << crate->position().x << " " << crate->position().y << " "
        << crate->position().z;
    // The step must not have written the body's old pose back over the move.
    EXPECT_NEAR(glm::length(o.transform().position() - c.expected), 0, 0.02f);
    for (int i = 0; i < 120; ++i) world().Frame();
    EXPECT_NEAR(glm::length(o.transform().position() - c.expected), 0, 0.03f) << "it stays where it was put";
  }
}

TEST_F(MovedByCode, WritingBackThePoseABodyAlreadyHasLeavesItAsleep) {
  Transform& t = crate->transform();
  const Vec3 before = crate->position();
  for (int i = 0; i < 30; ++i) {
    t.SetLocalPosition(t.localPosition());
    t.SetLocalRotation(t.localRotation());
    t.SetPosition(t.position());
    // Holder's scale is one already, so this is the same kind of empty write, made above the
    // crate.
    At("Stand/Holder").SetLocalScale(Vec3(1, 1, 1));
    NextStep();
  }
  EXPECT_TRUE(crate->IsSleeping());
  // Compared exactly: thirty rounds of writing back may not shift the body by even a rounding
  // error.
  EXPECT_EQ(crate->position(), before);
}

TEST_F(MovedByCode, CollidersUnderASleepingBodyAndStaticCollidersFollowTheirTransforms) {
  auto* side = Get<BoxCollider>("Cart/Side");
  auto* post = Get<BoxCollider>("Posts/Post");
  ASSERT_NEAR(BoundsCentre(*side).x, 0.9f, 0.01f);
  ASSERT_NEAR(BoundsCentre(*post).z, -6.0f, 0.01f);

  At("Cart/Side").SetLocalPosition(Vec3(-0.9f, 0.5f, 0));
  // The parent is moved, not the post, so z goes from -6 to -9 while y stays 1.
  At("Posts").SetPosition(Vec3(0, 0, -9));
  NextStep();
  EXPECT_NEAR(BoundsCentre(*side).x, -0.9f, 0.01f) << "the cart's shape was rebuilt with its side moved";
  EXPECT_NEAR(BoundsCentre(*post).z, -9.0f, 0.01f) << "the static post went with its parent";
  EXPECT_NEAR(BoundsCentre(*post).y, 1.0f, 0.01f);
}

TEST_F(MovedByCode, BodiesOfANewSceneAndBodiesKeptAcrossTheSwitchAreWhereTheirTransformsSay) {
  Object* keeper = world().CreateObject("Keeper");
  keeper->transform().SetLocalPosition(Vec3(0, 0.2f, 10));
  keeper->AddComponent<BoxCollider>()->SetSize(Vec3(0.4f, 0.4f, 0.4f));
  auto* kept = keeper->AddComponent<Rigidbody>();
  kept->SetMass(5);
  world().DontDestroyOnLoad(*keeper);
  for (int i = 0; i < 300 && !kept->IsSleeping(); ++i) world().Frame();
  ASSERT_TRUE(kept->IsSleeping());

  // The same layout again with the crate somewhere else: new objects, perhaps where the old ones
  // were in memory, with poses of their own.
  std::string moved = kYard;
  // Replaces the first match, 11 characters long, which is the crate's position. If that text in
  // kYard changes, find returns npos and replace throws.
  moved.replace(moved.find("[1, 0.2, 0]"), 11, "[5, 0.2, 3]");
  LoadScene("Yard2", moved);
  // The member crate still points at the body of the scene before, so the new one is looked up.
  auto* fresh = Get<Rigidbody>("Stand/Holder/Crate");
  ASSERT_NE(fresh, nullptr);
  NextStep();
  EXPECT_NEAR(glm::length(fresh->position() - Vec3(5, 0.2f, 3)), 0, 0.02f);

  // The keeper lived through the load, so its link to the physics has to react to moves as before.
  keeper->transform().SetPosition(Vec3(-4, 0.2f, 10));
  NextStep();
  EXPECT_NEAR(glm::length(kept->position() - Vec3(-4, 0.2f, 10)), 0, 0.02f) << "the kept body was moved by code";
}

}  // namespace
