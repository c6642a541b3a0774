// Scene tests of the physics world: real objects and components in a headless world, stepped on
// the virtual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "physics_probe.h"
#include "support/world_fixture.h"

using namespace engine;

namespace {

class PhysicsScene : public testsupport::WorldFixture {
 protected:
  // A mass of 0 adds no Rigidbody and leaves a static collider; tests that need a special body
  // pass 0 and add their own. The size is the full edge length, so a 1 m cube at rest has its
  // centre at y = 0.5. The position is local, and so relative to the parent if one is given.
  Object* Box(const std::string& name, Vec3 pos, Vec3 size, float mass, Object* parent = nullptr) {
    Object* o = world().CreateObject(name, parent);
    o->transform().SetLocalPosition(pos);
    o->AddComponent<BoxCollider>()->SetSize(size);
    if (mass > 0) o->AddComponent<Rigidbody>()->SetMass(mass);
    return o;
  }
  // A static slab whose top face is y = 0.
  Object* Ground(const std::string& layer = "Default") {
    // The centre at -0.5 plus half the thickness of 1 puts the top at 0. The slab reaches 20 m
    // from the origin along x and z.
    Object* g = Box("Ground", Vec3(0, -0.5f, 0), Vec3(40, 1, 40), 0);
    g->SetLayer(Layers::NameToLayer(layer));
    return g;
  }
  // Built without a body, so a volume stays where it is placed until code moves it.
  Object* Trigger(const std::string& name, Vec3 pos, Vec3 size) {
    Object* t = Box(name, pos, size, 0);
    t->GetComponent<BoxCollider>()->SetIsTrigger(true);
    return t;
  }
  void Run(double seconds) { world().RunSeconds(seconds); }
  static float Y(Object* o) { return o->transform().position().y; }
};

TEST_F(PhysicsScene, BoxFallsAndComesToRestOnTheGround) {
  Ground();
  Object* box = Box("Crate", Vec3(0, 4, 0), Vec3(1, 1, 1), 10);
  Run(0.5);
  // Half a second of free fall is about 0.5 * 9.81 * 0.25 = 1.2 m, from 4 down to about 2.8.
  EXPECT_LT(Y(box), 3.0f) << "gravity pulls the box down";
  Run(4);
  auto* rb = box->GetComponent<Rigidbody>();
  EXPECT_NEAR(Y(box), 0.5f, 0.03f);
  EXPECT_LT(glm::length(rb->velocity()), 0.05f);
  EXPECT_TRUE(rb->IsSleeping()) << "a box at rest goes to sleep";
  // No interpolation is set here, so the drawn pose and the simulated pose have to agree.
  EXPECT_NEAR(rb->position().y, Y(box), 1e-4f) << "the transform holds the simulated pose";
}

TEST_F(PhysicsScene, ScaledColliderRestsOnItsScaledSize) {
  Ground();
  Object* box = Box("Crate", Vec3(0, 3, 0), Vec3(1, 1, 1), 1);
  box->transform().SetLocalScale(Vec3(2, 2, 2));
  Run(3);
  // A 1 m cube scaled by 2 is 2 m high, so its centre rests at 1.
  EXPECT_NEAR(Y(box), 1.0f, 0.03f);
  box->transform().SetLocalScale(Vec3(0.5f, 0.5f, 0.5f));  // shrinks in place, then settles again
  Run(3);
  // Shrinking leaves the centre at 1 with the bottom face in the air, so the box has to wake and
  // drop before it can rest at 0.25.
  EXPECT_NEAR(Y(box), 0.25f, 0.03f);
}

TEST_F(PhysicsScene, BoxRestingInATriggerEntersOnceAndLeavesOnceWhenMovedOut) {
  Ground();
  Object* volume = Trigger("Volume", Vec3(0, 1, 0), Vec3(4, 2, 4));
  auto* volumeProbe = volume->AddComponent<PhysicsProbe>();
  // Starts 0.1 m above the ground and already inside the volume, which spans y = 0 to 2, so the
  // entry comes from the first overlap and not from crossing a face.
  Object* box = Box("Crate", Vec3(0, 0.6f, 0), Vec3(1, 1, 1), 5);
  auto* boxProbe = box->AddComponent<PhysicsProbe>();
  auto* boxCollider = box->GetComponent<BoxCollider>();
  auto* volumeCollider = volume->GetComponent<BoxCollider>();

  // The box sits on the ground with four contact points and inside the volume for hundreds of
  // steps, through settling and sleep, and through slow frames that hold several steps each.
  Run(2);
  // At 50 steps a second a frame of 0.1 s holds five steps; repeated overlap within one frame must
  // not repeat the event.
  for (int i = 0; i < 10; ++i) world().Frame(0.1);
  Run(2);
  EXPECT_EQ(volumeProbe->Count(true, boxCollider), 1);
  // Counts leaves by any collider, so a stray event from another pair would show as well.
  EXPECT_EQ(volumeProbe->Count(false), 0);
  EXPECT_EQ(boxProbe->Count(true, volumeCollider), 1);
  EXPECT_EQ(boxProbe->Count(false), 0);

  // The volume ends at x = 2, so the box is clear of it in one jump.
  box->transform().SetPosition(Vec3(10, 0.5f, 0));
  Run(0.5);
  EXPECT_EQ(volumeProbe->Count(false, boxCollider), 1);
  EXPECT_EQ(boxProbe->Count(false, volumeCollider), 1);
  Run(1);
  EXPECT_EQ(volumeProbe->triggers.size(), 2u) << "nothing more once outside";
}

// Trigger pairs of shapes without a box-box or sphere rule of their own take an overlap-only test in
// place of Bullet's depth search: whether a piece counts as inside must not change for it. A rod
// (capsule along x, or a convex hull of the same box) slides through a 2 m volume; at each stop it
// is inside exactly when its near end has crossed the volume's face, shallow or deep.
struct ShapeThroughTrigger {
  const char* name;
  bool capsule;
};
class TriggerOverlapOnly : public PhysicsScene, public ::testing::WithParamInterface<ShapeThroughTrigger> {};

TEST_P(TriggerOverlapOnly, InsideExactlyWhileTheShapeCrossesTheVolumesFace) {
  // Centred at the origin with half-size 1, which puts its faces at x = 1 and x = -1.
  Object* volume = Trigger("Volume", Vec3(0), Vec3(2, 2, 2));
  auto* probe = volume->AddComponent<PhysicsProbe>();
  Object* rod = world().CreateObject("Rod");
  rod->transform().SetLocalPosition(Vec3(4, 0, 0));
  if (GetParam().capsule) {
    auto* c = rod->AddComponent<CapsuleCollider>();
    c->SetRadius(0.25f);
    c->SetHeight(1.5f);  // reaches 0.75 m either side of its centre
    c->SetDirection(CapsuleDirection::X);
  } else {
    auto* m = rod->AddComponent<MeshCollider>();
    m->SetConvex(true);
    // The eight corners of a 1.5 x 0.5 x 0.5 box, with the same reach along x as the capsule, so
    // one table of stops serves both shapes.
    for (float x : {-0.75f, 0.75f})
      for (float y : {-0.25f, 0.25f})
        for (float z : {-0.25f, 0.25f}) m->vertices.push_back(Vec3(x, y, z));
  }
  auto* body = rod->AddComponent<Rigidbody>();
  // Kinematic, so gravity and contacts leave the rod where each stop puts it.
  body->SetIsKinematic(true);
  // Centre x of the rod and whether it overlaps the volume (face at x = 1, rod half-length 0.75).
  const struct {
    float x;
    bool inside;
  } stops[] = {{4, false}, {1.85f, false}, {1.65f, true}, {0, true}, {-1.6f, true}, {-1.85f, false}, {1.7f, true}};
  // At x = 1.85 the near end is at 1.85 - 0.75 = 1.1, outside the face at 1. At 1.65 it is at 0.9
  // and 0.1 m deep. On the far side -1.6 + 0.75 = -0.85 is still inside, while -1.85 + 0.75 = -1.1
  // is out.
  for (const auto& stop : stops) {
    rod->transform().SetPosition(Vec3(stop.x, 0, 0));
    Run(0.1);
    const int entered = probe->Count(true), left = probe->Count(false);
    // Events add up over the stops, so the difference is 1 while the rod is inside and 0 while it
    // is outside.
    EXPECT_EQ(entered - left, stop.inside ? 1 : 0) << GetParam().name << " at x = " << stop.x;
  }
  // The entries come at 1.65 and 1.7. The stops at 0 and -1.6 stay inside and add none, and the
  // one leave is at -1.85.
  EXPECT_EQ(probe->Count(true), 2) << GetParam().name << ": one entry per crossing";
  EXPECT_EQ(probe->Count(false), 1) << GetParam().name;
}

// The generator's strings become part of the test names, so they must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, TriggerOverlapOnly,
                         ::testing::Values(ShapeThroughTrigger{"capsule", true}, ShapeThroughTrigger{"hull", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A box volume against a box, sphere or capsule is answered by exact geometry, not by bounding boxes:
// turned shapes near the volume's edges and corners, where a box around the piece would overlap
// and the piece itself may not. Each case is a pose where the gap is well clear of the contact
// offset either way, so only a wrong answer changes the outcome.
TEST_F(PhysicsScene, TurnedShapesNearAVolumesEdgesAreInsideExactlyWhenTheyOverlapIt) {
  enum Shape { Cube, Ball, Rod };
  struct Case {
    const char* what;
    Shape shape;
    Vec3 at, eulerDeg;
    float volumeTurnDeg;  // about y
    bool inside;
  };
  const Case cases[] = {
      // A 1 m cube turned 45 degrees reaches 0.71 m from its centre along x; the volume's face is at x = 1.
      {"turned cube, corner past the face", Cube, Vec3(1.6f, 0, 0), Vec3(0, 45, 0), 0, true},
      {"turned cube, corner short of the face", Cube, Vec3(1.8f, 0, 0), Vec3(0, 45, 0), 0, false},
      // By the volume's edge along z, a cube turned 45 degrees about z: boxes around both overlap
      // in both poses; only the cube's own faces tell them apart.
      {"turned cube by the edge, overlapping", Cube, Vec3(1.3f, 1.3f, 0), Vec3(0, 0, 45), 0, true},
      {"turned cube by the edge, apart", Cube, Vec3(1.45f, 1.45f, 0), Vec3(0, 0, 45), 0, false},
      // A ball of 0.5 m by the volume's edge along z: 0.42 m from it, then 0.57 m.
      {"ball by the edge, overlapping", Ball, Vec3(1.3f, 1.3f, 0), Vec3(0), 0, true},
      {"ball by the edge, apart", Ball, Vec3(1.4f, 1.4f, 0), Vec3(0), 0, false},
      // The volume turned 45 degrees puts its edge at x = 1.41; a ball of 0.3 m at 1.6, then 1.8.
      {"ball at a turned volume's edge, overlapping", Ball, Vec3(1.6f, 0, 0), Vec3(0), 45, true},
      {"ball at a turned volume's edge, apart", Ball, Vec3(1.8f, 0, 0), Vec3(0), 45, false},
      // A rod (radius 0.25 m, 1 m between its ends' centres) across the diagonal by the volume's
      // edge: its middle, not an end, is nearest, 0.21 m from the edge and then 0.35 m.
      {"rod across the edge, overlapping", Rod, Vec3(1.15f, 1.15f, 0), Vec3(0, 0, -45), 0, true},
      {"rod across the edge, apart", Rod, Vec3(1.25f, 1.25f, 0), Vec3(0, 0, -45), 0, false},
      // Lying on the volume's top face, its axis 0.2 m over it, then 0.3 m.
      {"rod along the top, overlapping", Rod, Vec3(0, 1.2f, 0), Vec3(0), 0, true},
      {"rod along the top, apart", Rod, Vec3(0, 1.3f, 0), Vec3(0), 0, false},
  };
  for (const Case& c : cases) {
    Object* volume = Trigger("Volume", Vec3(0), Vec3(2, 2, 2));
    volume->transform().SetLocalRotation(math::FromEuler(Vec3(0, c.volumeTurnDeg, 0)));
    auto* probe = volume->AddComponent<PhysicsProbe>();
    Object* piece = world().CreateObject("Piece");
    piece->transform().SetLocalPosition(c.at);
    piece->transform().SetLocalRotation(math::FromEuler(c.eulerDeg));
    switch (c.shape) {
      case Cube: piece->AddComponent<BoxCollider>()->SetSize(Vec3(1)); break;
      case Ball: piece->AddComponent<SphereCollider>()->SetRadius(c.volumeTurnDeg != 0 ? 0.3f : 0.5f); break;
      case Rod: {
        auto* capsule = piece->AddComponent<CapsuleCollider>();
        capsule->SetRadius(0.25f);
        capsule->SetHeight(1.5f);
        capsule->SetDirection(CapsuleDirection::X);
        break;
      }
    }
    piece->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Run(0.1);
    EXPECT_EQ(probe->Count(true) - probe->Count(false), c.inside ? 1 : 0) << c.what;
    world().Destroy(piece);
    world().Destroy(volume);
    Run(0.05);
  }
}

// A pile that has gone to sleep costs little per step, but what changes around it is still heard:
// a volume moved by code, a newcomer landing on it, a piece taken away.
TEST_F(PhysicsScene, ASleepingPileStillHearsWhatChangesAroundIt) {
  Ground();
  Object* volume = Trigger("Volume", Vec3(0, 1, 0), Vec3(8, 2, 4));
  auto* volumeProbe = volume->AddComponent<PhysicsProbe>();
  std::vector<Object*> crates;
  std::vector<PhysicsProbe*> probes;
  // The crates stand at x = -2.5, 0 and 2.5 with 1.5 m between them, all within the volume's reach
  // of 4 m either side. They do not touch, so each one falls asleep by itself.
  for (int i = 0; i < 3; ++i) {
    crates.push_back(
        Box("Crate" + std::to_string(i), Vec3(-2.5f + 2.5f * static_cast<float>(i), 0.5f, 0), Vec3(1, 1, 1), 5));
    probes.push_back(crates.back()->AddComponent<PhysicsProbe>());
  }
  Run(4);
  // Fatal, because the rest of the test is about sleeping bodies and would prove nothing with an
  // awake one.
  for (Object* c : crates) ASSERT_TRUE(c->GetComponent<Rigidbody>()->IsSleeping()) << c->name();
  ASSERT_EQ(volumeProbe->Count(true), 3);

  // The volume moved away by code and back: every sleeping crate leaves it and enters again.
  volume->transform().SetPosition(Vec3(30, 1, 0));
  Run(0.5);
  // The crates have not moved. The volume alone did, and that has to be enough to end the
  // overlaps.
  EXPECT_EQ(volumeProbe->Count(false), 3);
  volume->transform().SetPosition(Vec3(0, 1, 0));
  Run(0.5);
  // The probe keeps its earlier events: three entries from the start and three from the return.
  EXPECT_EQ(volumeProbe->Count(true), 6);

  // A newcomer lands on a sleeping crate: both hear the landing.
  const size_t before = probes[0]->collisions.size();
  // Directly above crate 0: its bottom face falls from 2.5 to the crate's top at 1. The count is
  // compared with the one taken before, since the crate may have recorded its contact with the
  // ground already.
  Object* newcomer = Box("Newcomer", Vec3(-2.5f, 3, 0), Vec3(1, 1, 1), 5);
  auto* newcomerProbe = newcomer->AddComponent<PhysicsProbe>();
  Run(2);
  EXPECT_EQ(probes[0]->collisions.size(), before + 1);
  ASSERT_FALSE(newcomerProbe->collisions.empty());
  // The first contact is with the crate and not with the ground beneath it.
  EXPECT_EQ(newcomerProbe->collisions[0].otherObject, crates[0]);

  // A sleeping crate taken away leaves the volume at once.
  auto* gone = crates[2]->GetComponent<BoxCollider>();
  // This crate has already left once, when the volume was moved away, so the check is for one more
  // leave. Filtering by its collider keeps the newcomer's events out.
  const int leftBefore = volumeProbe->Count(false, gone);
  // From here on `gone` is used as an address to compare and is not dereferenced.
  world().Destroy(crates[2]);
  Run(0.5);
  EXPECT_EQ(volumeProbe->Count(false, gone), leftBefore + 1);
}

// A world at rest lets its steps skip the look for changes: each kind of change made by code has
// to be heard of all the same, and be in effect after the next step. The crate lies asleep on the
// ground; the ray comes straight down at x = `rayX`.
struct RestingChange {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture and get everything they
  // change through the two references.
  void (*change)(Object& crate, Object& ground);
  float rayX;
  float hitY;  // where the ray meets something after the step
};

class ChangeAtRest : public PhysicsScene, public ::testing::WithParamInterface<RestingChange> {};

TEST_P(ChangeAtRest, IsInEffectAfterTheNextStep) {
  Object& ground = *Ground();
  Object& crate = *Box("Crate", Vec3(0, 0.5f, 0), Vec3(1, 1, 1), 5);
  Run(4);
  ASSERT_TRUE(crate.GetComponent<Rigidbody>()->IsSleeping());
  Run(0.5);  // several steps at rest
  RaycastHit hit;
  // The starting state, with the ray meeting the crate's top at 1. No mask is given in this call,
  // and the layer case relies on such a ray passing over "Ignore Raycast".
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit));
  ASSERT_NEAR(hit.point.y, 1.0f, 0.02f);

  GetParam().change(crate, ground);
  // The length of one step at 50 steps a second; a change picked up later than that would fail.
  Run(0.02);
  ASSERT_TRUE(Physics::Raycast(Vec3(GetParam().rayX, 10, 0), Vec3(0, -1, 0), hit, 50));
  EXPECT_NEAR(hit.point.y, GetParam().hitY, 0.05f);
}

// Each ray is placed where a missed change gives another height. Widening the box to 3 m makes it
// reach x = 1.5, so the ray at 1.2 meets its top at 1 instead of the ground at 0. Without the
// crate, or with it on the ignored layer, the ray at 0 falls through to 0. Lowering the ground's
// centre to -3.5 puts its top at -3.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ChangeAtRest,
    ::testing::Values(
        RestingChange{"box_size", [](Object& c, Object&) { c.GetComponent<BoxCollider>()->SetSize(Vec3(3, 1, 1)); },
                      1.2f, 1.0f},
        RestingChange{"collider_centre",
                      [](Object& c, Object&) { c.GetComponent<BoxCollider>()->SetCenter(Vec3(3, 0, 0)); }, 3, 1.0f},
        RestingChange{"layer", [](Object& c, Object&) { c.SetLayer(Layers::NameToLayer("Ignore Raycast")); }, 0, 0.0f},
        RestingChange{"destroyed", [](Object& c, Object&) { World::Get().Destroy(&c); }, 0, 0.0f},
        RestingChange{"static_moved", [](Object&, Object& g) { g.transform().SetPosition(Vec3(0, -3.5f, 0)); }, 5,
                      -3.0f},
        RestingChange{"body_moved", [](Object& c, Object&) { c.transform().SetPosition(Vec3(4, 0.5f, 0)); }, 4, 1.0f},
        RestingChange{"body_move_position",
                      [](Object& c, Object&) { c.GetComponent<Rigidbody>()->MovePosition(Vec3(-4, 0.5f, 0)); }, -4,
                      1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// Mass is no shape: an impulse after the change shows it.
TEST_F(PhysicsScene, MassChangedAtRestIsTheMassOfTheNextStep) {
  Ground();
  Object* crate = Box("Crate", Vec3(0, 0.5f, 0), Vec3(1, 1, 1), 5);
  Run(4.5);
  auto* rb = crate->GetComponent<Rigidbody>();
  ASSERT_TRUE(rb->IsSleeping());
  // The step that follows has to take up the new mass before the impulse is added. 10 N s on 10 kg
  // gives 1 m/s, where 5 kg would give 2.
  rb->SetMass(10);
  Run(0.02);
  rb->AddForce(Vec3(10, 0, 0), ForceMode::Impulse);
  Run(0.02);
  // 1 m/s less what the ground's friction takes in a step; about 1.8 if the old mass were kept.
  EXPECT_NEAR(rb->velocity().x, 0.85f, 0.15f);
}

TEST_F(PhysicsScene, CompoundBodyEntersATriggerOncePerCollider) {
  Ground();
  // Spans y = 0 to 3 and 3 m either side along x, so both pieces at x = 0 and x = 1.5 fall into it
  // from above.
  Object* volume = Trigger("Volume", Vec3(0, 1.5f, 0), Vec3(6, 3, 6));
  auto* volumeProbe = volume->AddComponent<PhysicsProbe>();

  // A two-piece load: the body on the root, one box on the root and one on a child.
  Object* load = world().CreateObject("Load");
  load->transform().SetLocalPosition(Vec3(0, 8, 0));
  load->AddComponent<BoxCollider>()->SetSize(Vec3(1, 1, 1));
  Object* part = world().CreateObject("Part", load);
  part->transform().SetLocalPosition(Vec3(1.5f, 0, 0));
  part->AddComponent<BoxCollider>()->SetSize(Vec3(1, 1, 1));
  // Added after both colliders, so the body has to gather the ones already there, including the
  // one on the child.
  auto* rb = load->AddComponent<Rigidbody>();
  auto* loadProbe = load->AddComponent<PhysicsProbe>();
  auto* partProbe = part->AddComponent<PhysicsProbe>();
  Run(0.1);
  ASSERT_EQ(part->GetComponent<BoxCollider>()->attachedRigidbody(), rb) << "the child's box rides the root's body";
  // Boxes of equal size at x = 0 and x = 1.5 weigh the same, so the centre is at 1.5 / 2.
  EXPECT_NEAR(rb->centerOfMass().x, 0.75f, 1e-3f) << "centre of mass between two equal boxes";

  Run(5);
  EXPECT_EQ(volumeProbe->Count(true, load->GetComponent<BoxCollider>()), 1);
  EXPECT_EQ(volumeProbe->Count(true, part->GetComponent<BoxCollider>()), 1);
  // Neither piece may flicker out while the load lands and settles inside the volume.
  EXPECT_EQ(volumeProbe->Count(false), 0);
  // The body's object hears about each of its colliders; the child's object only about its own.
  EXPECT_EQ(loadProbe->Count(true), 2);
  // The child hears of its own box and not of the one on the root.
  EXPECT_EQ(partProbe->Count(true), 1);
  // Both pieces fell together as one rigid body and rest on the ground.
  EXPECT_NEAR(Y(load), 0.5f, 0.05f);
  // The child's offset within the body is unchanged by the fall.
  EXPECT_NEAR(part->transform().position().x - load->transform().position().x, 1.5f, 1e-3f);
}

// Two ways destroy and two only switch off; the volume must get the same single leave from all
// four.
enum class Removal { DestroyObject, DeactivateObject, DisableCollider, DestroyCollider };

class TriggerLeaveOnRemoval : public PhysicsScene, public ::testing::WithParamInterface<Removal> {};

TEST_P(TriggerLeaveOnRemoval, ColliderGoingAwayInsideATriggerLeavesExactlyOnce) {
  Object* volume = Trigger("Volume", Vec3(0, 0, 0), Vec3(4, 4, 4));
  auto* volumeProbe = volume->AddComponent<PhysicsProbe>();
  Object* box = Box("Crate", Vec3(0, 0, 0), Vec3(1, 1, 1), 1);
  // Without gravity the crate hangs inside the volume, so the removal is the one thing that can
  // end the overlap.
  box->GetComponent<Rigidbody>()->SetUseGravity(false);
  auto* collider = box->GetComponent<BoxCollider>();
  Run(0.5);
  ASSERT_EQ(volumeProbe->Count(true, collider), 1);

  switch (GetParam()) {
    // In the destroying cases `collider` is afterwards compared by address and not dereferenced.
    case Removal::DestroyObject: world().Destroy(box); break;
    case Removal::DeactivateObject: box->SetActive(false); break;
    case Removal::DisableCollider: collider->SetEnabled(false); break;
    case Removal::DestroyCollider: world().Destroy(collider); break;
  }
  Run(1);
  EXPECT_EQ(volumeProbe->Count(false, collider), 1);
  // One entry and one leave in total, so a second leave, or one for another collider, would show
  // up.
  EXPECT_EQ(volumeProbe->triggers.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Removals, TriggerLeaveOnRemoval,
                         ::testing::Values(Removal::DestroyObject, Removal::DeactivateObject, Removal::DisableCollider,
                                           Removal::DestroyCollider));

TEST_F(PhysicsScene, ReactivatedColliderInsideATriggerEntersAgain) {
  Object* volume = Trigger("Volume", Vec3(0, 0, 0), Vec3(4, 4, 4));
  auto* probe = volume->AddComponent<PhysicsProbe>();
  // Mass 0 skips the body made by Box; the next line adds a kinematic one, which stays in the
  // volume without support.
  Object* box = Box("Crate", Vec3(0, 0, 0), Vec3(1, 1, 1), 0);
  box->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Run(0.2);
  box->SetActive(false);
  Run(0.2);
  box->SetActive(true);
  Run(0.2);
  // Fatal, because the three events are read by index next. Their order matters as much as their
  // number.
  ASSERT_EQ(probe->triggers.size(), 3u);
  EXPECT_TRUE(probe->triggers[0].enter);
  EXPECT_FALSE(probe->triggers[1].enter);
  EXPECT_TRUE(probe->triggers[2].enter);
}

TEST_F(PhysicsScene, StaticGeometryInsideATriggerIsNotReported) {
  Object* volume = Trigger("Volume", Vec3(0, 0, 0), Vec3(4, 4, 4));
  auto* probe = volume->AddComponent<PhysicsProbe>();
  // Neither this box nor the volume has a Rigidbody, and a pair of two static colliders raises no
  // event.
  Box("Rock", Vec3(0, 0, 0), Vec3(1, 1, 1), 0);
  Run(0.5);
  EXPECT_TRUE(probe->triggers.empty()) << "a volume reports bodies, not the level it stands in";
}

TEST_F(PhysicsScene, IgnoredLayerPairLetsABoxFallThroughTheGround) {
  const int cargo = Layers::NameToLayer("Cargo");
  const int terrain = Layers::NameToLayer("Terrain");
  // Both names must resolve to layers before the numbers are used for the ignored pair.
  ASSERT_GE(cargo, 0);
  ASSERT_GE(terrain, 0);
  Ground("Terrain");
  // Stays on the default layer and serves as the control: it shows that the ground still stops
  // other boxes.
  Object* kept = Box("Kept", Vec3(-3, 2, 0), Vec3(1, 1, 1), 1);
  Object* dropped = Box("Dropped", Vec3(3, 2, 0), Vec3(1, 1, 1), 1);
  dropped->SetLayer(cargo);
  Physics::IgnoreLayerCollision(cargo, terrain);
  // Asked with the layers the other way round, as the rule holds for the pair and not for an
  // order.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(terrain, cargo));
  Run(2);
  EXPECT_NEAR(Y(kept), 0.5f, 0.05f);
  EXPECT_LT(Y(dropped), -2.0f);
}

TEST_F(PhysicsScene, LayerChangeAndMatrixChangeTakeEffectOnTouchingBodies) {
  const int cargo = Layers::NameToLayer("Cargo");
  Ground();
  Object* box = Box("Crate", Vec3(0, 0.5f, 0), Vec3(1, 1, 1), 1);
  Run(1);
  ASSERT_NEAR(Y(box), 0.5f, 0.05f);
  // The box is still on its old layer here, so nothing changes for it until the layer is set
  // below.
  Physics::IgnoreLayerCollision(cargo, 0);
  box->SetLayer(cargo);  // already resting on the ground: the pair must be looked at again
  Run(1);
  // One second of free fall is about 4.9 m, well past the limit.
  EXPECT_LT(Y(box), -1.0f);
}

TEST_F(PhysicsScene, CompoundChildOnAnIgnoredLayerPassesThroughWhileTheRestCollides) {
  const int wheel = Layers::NameToLayer("Wheel");
  Ground("Terrain");
  Physics::IgnoreLayerCollision(wheel, Layers::NameToLayer("Terrain"));
  // Mass 0 for now: the body is added once the child is in place, so the compound has both shapes
  // from its first step.
  Object* body = Box("Body", Vec3(0, 3, 0), Vec3(2, 1, 2), 0);
  // The foot reaches from 1.5 to 0.5 m below the body's centre. With the body resting at 0.5 it
  // lies between y = -1 and 0, all of it inside the ground. If it collided, the body would stand
  // at 1.5.
  Object* foot = Box("Foot", Vec3(0, -1.0f, 0), Vec3(0.5f, 1, 0.5f), 0, body);
  foot->SetLayer(wheel);
  body->AddComponent<Rigidbody>()->SetMass(5);
  Run(3);
  EXPECT_NEAR(Y(body), 0.5f, 0.05f) << "the foot sinks into the ground, the body rests on it";
}

TEST_F(PhysicsScene, CollisionEnterReportsHowHardTheBoxLanded) {
  Object* ground = Ground();
  auto* groundProbe = ground->AddComponent<PhysicsProbe>();
  // The box's centre starts half its height above this, since the fall is measured from the bottom
  // face.
  const float height = 4.5f;  // bottom face above the ground
  Object* box = Box("Crate", Vec3(0, height + 0.5f, 0), Vec3(1, 1, 1), 2);
  auto* probe = box->AddComponent<PhysicsProbe>();
  Run(4);
  // Fatal, because the first record is read below. It also shows that resting contact does not
  // count as another landing.
  ASSERT_EQ(probe->collisions.size(), 1u) << "one landing, however many steps it rests";
  ASSERT_EQ(groundProbe->collisions.size(), 1u);
  const auto& hit = probe->collisions[0];
  // A fall of 4.5 m ends at the square root of 2 * 9.81 * 4.5, about 9.4 m/s. The tolerance of 0.4
  // is about two steps' gain of speed, 0.2 m/s each.
  const float expected = std::sqrt(2 * 9.81f * height);
  EXPECT_NEAR(glm::length(hit.relativeVelocity), expected, 0.4f);
  // The relative velocity is the other side's minus one's own: 0 - (-9.4) is positive.
  EXPECT_GT(hit.relativeVelocity.y, 0) << "the ground comes up at the falling box";
  EXPECT_NEAR(hit.firstNormal.y, 1.0f, 1e-3f) << "normal points from the ground into the box";
  EXPECT_EQ(hit.other, ground->GetComponent<BoxCollider>());
  // The ground has no Rigidbody, so the record holds a null body while the object and the collider
  // are set.
  EXPECT_EQ(hit.otherBody, nullptr);
  EXPECT_EQ(hit.otherObject, ground);
  EXPECT_GE(hit.contactCount, 1u);
  const auto& seen = groundProbe->collisions[0];
  EXPECT_EQ(seen.otherBody, box->GetComponent<Rigidbody>());
  // Both sides describe the same impact, so velocity and normal are the same with the sign turned.
  EXPECT_NEAR(seen.relativeVelocity.y, -hit.relativeVelocity.y, 1e-4f);
  EXPECT_NEAR(seen.firstNormal.y, -1.0f, 1e-3f);
}

TEST_F(PhysicsScene, BouncyMaterialsBounceAndFrictionHoldsOnASlope) {
  Ground();
  Object* ball = world().CreateObject("Ball");
  ball->transform().SetLocalPosition(Vec3(0, 3, 0));
  auto* sphere = ball->AddComponent<SphereCollider>();
  sphere->SetBounciness(1);
  ball->AddComponent<Rigidbody>();
  Object* dull = Box("Dull", Vec3(5, 3, 0), Vec3(1, 1, 1), 1);
  Run(0.8);  // both have landed by now; only the bouncy one goes up again
  // Half a second is sampled frame by frame, since the moment of the bounce's top is not known
  // beforehand.
  float highest = -1;
  for (int i = 0; i < 30; ++i) {
    world().RunFrames(1);
    highest = std::max(highest, Y(ball));
  }
  EXPECT_GT(highest, 1.0f);
  EXPECT_NEAR(Y(dull), 0.5f, 0.05f);

  // A tilted board: the grippy box stays, the icy one slides off.
  Object* slope = Box("Slope", Vec3(0, 5, 10), Vec3(6, 0.2f, 6), 0);
  // A box stays on a slope while the friction coefficient is above the tangent of its angle, which
  // is about 0.36 at 20 degrees. The averages of 0.75 and 0.25 lie clearly on either side.
  slope->transform().SetLocalRotation(math::FromEuler(Vec3(0, 0, 20)));
  slope->GetComponent<BoxCollider>()->SetFriction(0.5f);  // sides average: 0.75 holds at 20 degrees, 0.25 does not
  Object* grip = Box("Grip", Vec3(-1, 5.8f, 10), Vec3(0.5f, 0.5f, 0.5f), 1);
  // Turned like the board, so that the box lands flat on its face and does not tumble from an
  // edge.
  grip->transform().SetLocalRotation(slope->transform().localRotation());
  grip->GetComponent<BoxCollider>()->SetFriction(1);
  Object* ice = Box("Ice", Vec3(1, 5.6f, 10), Vec3(0.5f, 0.5f, 0.5f), 1);
  ice->transform().SetLocalRotation(slope->transform().localRotation());
  ice->GetComponent<BoxCollider>()->SetFriction(0);
  Run(0.4);  // both drop onto the board
  // Taken after the landing, so the drop onto the board does not count as sliding.
  const Vec3 gripStart = grip->transform().position();
  const Vec3 iceStart = ice->transform().position();
  Run(1);
  EXPECT_LT(glm::length(grip->transform().position() - gripStart), 0.05f);
  EXPECT_GT(glm::length(ice->transform().position() - iceStart), 0.4f);
}

struct RayCase {
  const char* name;
  const char* mask;  // layer names joined by '+', "*" for all, "default" for the default layers
  QueryTriggerInteraction triggers;
  bool ignoreBody;
  const char* expectHit;  // object name, or "" for no hit
};

class RaycastCases : public PhysicsScene, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RaycastCases, FindsTheNearestColliderTheMaskAndTriggerRuleAllow) {
  const RayCase& c = GetParam();
  // From above, downwards: a trigger at y 8, a body on "Cargo" at y 6, an "Ignore Raycast" box
  // at y 4, the ground ("Terrain") at 0.
  Object* volume = Trigger("Volume", Vec3(0, 8, 0), Vec3(2, 1, 2));
  volume->SetLayer(Layers::NameToLayer("Trigger"));
  Object* crate = Box("Crate", Vec3(0, 6, 0), Vec3(1, 1, 1), 1);
  crate->SetLayer(Layers::NameToLayer("Cargo"));
  // Kinematic, so the crate hangs at y = 6 and still has a body for the ray to report or skip.
  crate->GetComponent<Rigidbody>()->SetIsKinematic(true);
  Object* hidden = Box("Hidden", Vec3(0, 4, 0), Vec3(1, 1, 1), 0);
  hidden->SetLayer(Layers::NameToLayer("Ignore Raycast"));
  Ground("Terrain");

  int mask = 0;
  const std::string m = c.mask;
  if (m == "*") mask = LayerMask::kEverything;
  else if (m == "default") mask = Physics::DefaultRaycastLayers();
  else {
    size_t start = 0;
    // Takes one name per round. "Cargo+Water" has 11 characters: the first round reads 0 to 5, the
    // second 6 to 11, and then start is 12 and the loop ends. When no '+' is left, find returns
    // npos; without the min, end + 1 would wrap to 0 and the loop would start over.
    while (start <= m.size()) {
      const size_t end = std::min(m.find('+', start), m.size());
      mask |= LayerMask::GetMask({std::string_view(m).substr(start, end - start)});
      start = end + 1;
    }
  }
  RaycastHit hit;
  // A null body means that nothing is skipped.
  const bool found = Physics::RaycastIgnoring(c.ignoreBody ? crate->GetComponent<Rigidbody>() : nullptr, Vec3(0, 20, 0),
                                              Vec3(0, -1, 0), 100, mask, hit, c.triggers);
  if (std::string(c.expectHit).empty()) {
    EXPECT_FALSE(found);
    // After a miss the fields of `hit` mean nothing and are not read.
    return;
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(hit.collider->object().name(), c.expectHit);
  // For the crate this is 6 + 0.5 = 6.5, so a ray from y = 20 has travelled 13.5. For the ground
  // it is -0.5 + 0.5 = 0, and the distance is 20.
  const float top = hit.collider->object().transform().position().y +
                    hit.collider->object().GetComponent<BoxCollider>()->size().y / 2;
  EXPECT_NEAR(hit.point.y, top, 1e-3f);
  EXPECT_NEAR(hit.distance, 20 - top, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
  // The crate is the one object here with a body; a hit on the others has to leave the field null.
  if (std::string(c.expectHit) == "Crate") EXPECT_EQ(hit.rigidbody, crate->GetComponent<Rigidbody>());
  else EXPECT_EQ(hit.rigidbody, nullptr);
}

// The first four cases peel the stack from the top. Everything allowed gives the trigger, triggers
// ignored the crate, and the crate's body skipped as well gives the hidden box. The default mask
// then passes over that too and reaches the ground. The rest allow one layer each, and "Water"
// holds nothing here, so that ray misses.
INSTANTIATE_TEST_SUITE_P(
    Masks, RaycastCases,
    ::testing::Values(RayCase{"everything_hits_trigger", "*", QueryTriggerInteraction::UseGlobal, false, "Volume"},
                      RayCase{"triggers_ignored", "*", QueryTriggerInteraction::Ignore, false, "Crate"},
                      RayCase{"own_body_skipped", "*", QueryTriggerInteraction::Ignore, true, "Hidden"},
                      RayCase{"default_skips_ignore_raycast", "default", QueryTriggerInteraction::Ignore, true,
                              "Ground"},
                      RayCase{"terrain_only", "Terrain", QueryTriggerInteraction::Collide, false, "Ground"},
                      RayCase{"cargo_only", "Cargo", QueryTriggerInteraction::Collide, false, "Crate"},
                      RayCase{"water_only_misses", "Water", QueryTriggerInteraction::Collide, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsScene, RaycastsOfEveryShapeHitWhereTheShapeIs) {
  Object* ball = world().CreateObject("Ball");
  ball->transform().SetLocalPosition(Vec3(0, 0, 0));
  ball->AddComponent<SphereCollider>()->SetRadius(2);
  Object* pill = world().CreateObject("Pill");
  pill->transform().SetLocalPosition(Vec3(10, 0, 0));
  auto* capsule = pill->AddComponent<CapsuleCollider>();
  capsule->SetRadius(0.5f);
  // The height includes the round caps, so the top is at 4 / 2 = 2 whatever the radius.
  capsule->SetHeight(4);
  Object* hull = world().CreateObject("Hull");
  hull->transform().SetLocalPosition(Vec3(20, 0, 0));
  auto* convex = hull->AddComponent<MeshCollider>();
  convex->SetConvex(true);
  convex->vertices = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                      {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
  Object* ramp = world().CreateObject("Ramp");
  ramp->transform().SetLocalPosition(Vec3(30, 0, 0));
  auto* mesh = ramp->AddComponent<MeshCollider>();
  mesh->vertices = {{-2, 0, -2}, {2, 0, -2}, {-2, 3, 2}, {2, 3, 2}};
  // The two triangles share the edge between vertices 1 and 2 and together form one flat ramp.
  mesh->triangles = {0, 2, 1, 1, 2, 3};

  struct Probe {
    float x;
    float z;
    float expectY;
  };
  // The ramp rises from 0 at z = -2 to 3 at z = 2, so its height is (z + 2) * 0.75: 1.875 at z =
  // 0.5 and 2.625 at z = 1.5. The other three rays go through the centres of their shapes, whose
  // tops are at 2, 2 and 1.
  for (const Probe& p :
       {Probe{0, 0, 2}, Probe{10, 0, 2}, Probe{20, 0, 1}, Probe{30.3f, 0.5f, 1.875f}, Probe{30.5f, 1.5f, 2.625f}}) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(p.x, 10, p.z), Vec3(0, -1, 0), 50, LayerMask::kEverything, hit)) << p.x;
    EXPECT_NEAR(hit.point.y, p.expectY, 0.05f) << p.x << "," << p.z;
  }
  RaycastHit hit;
  // x = 5 lies in the gap between the ball, which ends at 2, and the capsule, which begins at 9.5.
  EXPECT_FALSE(Physics::Raycast(Vec3(5, 10, 0), Vec3(0, -1, 0), 50, LayerMask::kEverything, hit));
  // The ball's top is 8 m below the start, so 7.9 m stops just short of it.
  EXPECT_FALSE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 7.9f, LayerMask::kEverything, hit)) << "too short";
  std::vector<RaycastHit> all;
  // Level with the x axis: through the ball, the capsule and the hull, under the ramp's surface.
  EXPECT_EQ(Physics::RaycastAll(Vec3(-10, 0, 0), Vec3(1, 0, 0), 100, LayerMask::kEverything, all), 3);
  // Fatal because of the indexing below, which also checks that hits come nearest first: the ball
  // is at index 0 and the hull, farthest along x, at index 2.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].collider->object().name(), "Ball");
  // From x = -10 to the ball's near side at -2.
  EXPECT_NEAR(all[0].distance, 8, 1e-3f);
  EXPECT_EQ(all[2].collider->object().name(), "Hull");
  ASSERT_TRUE(Physics::SphereCast(Vec3(10, 10, 0), 0.5f, Vec3(0, -1, 0), 50, LayerMask::kEverything, hit));
  // The distance is how far the moving ball's centre travels: it stops 0.5 above the top at 2, so
  // 10 - 2.5 = 7.5.
  EXPECT_NEAR(hit.distance, 7.5f, 0.05f) << "a ball of radius 0.5 stops on top of the capsule";
}

// Wheels stand on wide floors: a ray onto a big box has to find its top to the millimetre,
// wherever along the floor it lands and however long the ray is.
TEST_F(PhysicsScene, RaysOntoALargeBoxFloorHitItsTopFace) {
  Object* floor = Box("Floor", Vec3(0, -5, 0), Vec3(400, 10, 400), 0);
  // Turned about the vertical axis: the top stays at -5 + 10 / 2 = 0, while the rays no longer
  // line up with the box's own axes.
  floor->transform().SetLocalRotation(math::FromEuler(Vec3(0, 30, 0)));
  struct Ray {
    float x, z, from, length;
  };
  // The farthest point, (-120, 140), is about 184 m from the middle and so within the half-width
  // of 200 however the floor is turned. Every ray starts `from` metres above the top, so that is
  // also the distance it must report.
  for (const Ray& r : {Ray{0, 0, 1, 2}, Ray{37, -61, 0.7f, 1}, Ray{-88, 12, 5, 20}, Ray{60, 60, 50, 100},
                       Ray{150, -20, 2, 4}, Ray{-120, 140, 1, 2}}) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(r.x, r.from, r.z), Vec3(0, -1, 0), r.length, LayerMask::kEverything, hit))
        << r.x << "," << r.z;
    EXPECT_NEAR(hit.point.y, 0, 0.002f) << r.x << "," << r.z;
    EXPECT_NEAR(hit.distance, r.from, 0.002f) << r.x << "," << r.z;
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    std::vector<RaycastHit> all;
    // One hit per collider: the 100 m ray from y = 50 also comes out through the bottom at -10 and
    // must still be counted once.
    ASSERT_EQ(Physics::RaycastAll(Vec3(r.x, r.from, r.z), Vec3(0, -1, 0), r.length, LayerMask::kEverything, all), 1);
    EXPECT_NEAR(all[0].point.y, 0, 0.002f) << r.x << "," << r.z;
  }
}

TEST_F(PhysicsScene, BoxLandsOnAHeightFieldAtItsSampledHeight) {
  Object* land = world().CreateObject("Land");
  // The field extends from its corner, not from its centre. With a size of 40 this offset makes it
  // cover -20 to 20 in the world along x and z.
  land->transform().SetLocalPosition(Vec3(-20, -5, -20));
  auto* field = land->AddComponent<TerrainCollider>();
  field->SetColumns(33);
  field->SetRows(33);
  field->SetSize(Vec3(40, 10, 40));
  // Heights are fractions of the size's y, stored row by row along x. They rise from 0.25 to 0.75,
  // which is 2.5 m to 7.5 m above the object.
  field->heights.resize(33 * 33);
  for (int z = 0; z < 33; ++z)
    for (int x = 0; x < 33; ++x)
      field->heights[static_cast<size_t>(z * 33 + x)] = 0.25f + 0.5f * static_cast<float>(x) / 32.0f;

  // Straight down onto the slope the field is: the ray meets the interpolated height.
  for (float wx : {-15.0f, 0.0f, 7.5f}) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(wx, 50, 3), Vec3(0, -1, 0), 100, LayerMask::kEverything, hit));
    // SampleHeight takes coordinates within the field, so 20 is added to world x and z. At world x
    // = 0 this is column 16, a fraction of 0.5 and a height of 5, which with the object at -5
    // gives a world height of 0.
    const float expected = -5 + field->SampleHeight(wx + 20, 23);
    EXPECT_NEAR(hit.point.y, expected, 0.01f) << wx;
    EXPECT_EQ(hit.collider, field);
  }
  // A ball settles on it (rolling down the gentle slope, so only look at the height over ground).
  Object* ball = world().CreateObject("Ball");
  ball->transform().SetLocalPosition(Vec3(0, 5, 0));
  ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
  auto* rb = ball->AddComponent<Rigidbody>();
  // With x and z frozen the ball can move up and down but not along the slope.
  rb->SetConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ);
  auto* probe = ball->AddComponent<PhysicsProbe>();
  Run(3);
  const Vec3 p = ball->transform().position();
  const float ground = -5 + field->SampleHeight(p.x + 20, p.z + 20);
  // The ball touches the slope at right angles, so the vertical gap is larger than the radius: the
  // ground rises 5 m over 40, and 0.5 / cos(atan(0.125)) is about 0.504.
  EXPECT_NEAR(p.y - ground, 0.5f / std::cos(std::atan(5.0f / 40.0f)), 0.05f);
  ASSERT_EQ(probe->collisions.size(), 1u);
  EXPECT_EQ(probe->collisions[0].other, field);
}

TEST_F(PhysicsScene, KinematicPlatformMovedByItsTransformCarriesAndPushesBodies) {
  Object* platform = Box("Platform", Vec3(0, 0, 0), Vec3(4, 1, 4), 0);
  // The body is added here because a mass of 0 makes Box leave it out.
  platform->AddComponent<Rigidbody>()->SetIsKinematic(true);
  // Rests directly on the platform's top at 0.5, so there is no drop to disturb the ride.
  Object* rider = Box("Rider", Vec3(0, 1.0f, 0), Vec3(1, 1, 1), 1);
  rider->GetComponent<BoxCollider>()->SetFriction(1);
  platform->GetComponent<BoxCollider>()->SetFriction(1);
  // Its near face is at 2.5 and the platform's edge at 2, so the platform crosses 0.5 m before it
  // pushes.
  Object* wall = Box("Wall", Vec3(3, 0, 0), Vec3(1, 1, 1), 1);
  wall->GetComponent<Rigidbody>()->SetUseGravity(false);
  Run(0.5);
  // Slide the platform 1 m/s along x by moving its transform each frame.
  for (int frame = 0; frame < 90; ++frame) {
    Transform& t = platform->transform();
    // 90 frames of 1/60 m add up to 1.5 m.
    t.SetLocalPosition(t.localPosition() + Vec3(1.0f / 60.0f, 0, 0));
    world().RunFrames(1);
  }
  EXPECT_NEAR(platform->GetComponent<Rigidbody>()->position().x, 1.5f, 1e-3f) << "Bullet follows the transform";
  EXPECT_NEAR(rider->transform().position().x, 1.5f, 0.15f) << "friction carried the rider along";
  // The platform's edge ends at 3.5, so a box of half-width 0.5 in front of it has its centre at 4
  // or beyond. The limit of 3.9 leaves room for contact depth.
  EXPECT_GT(wall->transform().position().x, 3.9f) << "the platform pushed the floating box away";
}

TEST_F(PhysicsScene, TeleportedBodyKeepsFallingFromItsNewPlace) {
  Ground();
  Object* box = Box("Crate", Vec3(0, 10, 0), Vec3(1, 1, 1), 1);
  Run(0.5);
  // Negative, as the box is falling; after half a second it is close to -4.9.
  const float speed = box->GetComponent<Rigidbody>()->velocity().y;
  box->transform().SetPosition(Vec3(5, 20, 0));
  world().RunFrames(1);
  EXPECT_NEAR(box->transform().position().x, 5, 1e-4f);
  EXPECT_GT(box->transform().position().y, 19.5f);
  // A velocity reset to zero would be greater than this limit and fail.
  EXPECT_LT(box->GetComponent<Rigidbody>()->velocity().y, speed + 0.01f) << "a teleport keeps the velocity";
}

TEST_F(PhysicsScene, ReparentingUnderABodyJoinsItAndRemovingTheBodyLeavesStaticColliders) {
  Ground();
  Object* cart = Box("Cart", Vec3(0, 3, 0), Vec3(2, 0.5f, 2), 4);
  Object* crate = Box("Crate", Vec3(6, 0.5f, 0), Vec3(1, 1, 1), 0);
  auto* crateCollider = crate->GetComponent<BoxCollider>();
  Run(0.1);
  // The crate starts as a static collider, so the body found later can only come from the new
  // parent.
  EXPECT_EQ(crateCollider->attachedRigidbody(), nullptr);
  crate->transform().SetParent(&cart->transform());
  // 0.25 for half the cart plus 0.5 for half the crate, so the crate stands on the cart's top.
  crate->transform().SetLocalPosition(Vec3(0, 0.75f, 0));
  Run(0.1);
  EXPECT_EQ(crateCollider->attachedRigidbody(), cart->GetComponent<Rigidbody>());
  Run(3);
  EXPECT_NEAR(Y(cart), 0.25f, 0.05f) << "the cart carries the crate down";
  // The cart's centre rests at 0.25 and the crate is 0.75 above it.
  EXPECT_NEAR(Y(crate), 1.0f, 0.05f);

  // The body goes while the crate is still under the cart; the collider has to let go of it and
  // stand by itself again.
  world().Destroy(cart->GetComponent<Rigidbody>());
  crate->transform().SetParent(nullptr);
  crate->transform().SetPosition(Vec3(0, 5, 0));
  Run(1);
  EXPECT_EQ(crateCollider->attachedRigidbody(), nullptr);
  // Hung in the air on purpose: a crate still tied to a body would have fallen.
  EXPECT_NEAR(Y(crate), 5.0f, 1e-4f) << "without a body the crate is static and stays put";
}

TEST_F(PhysicsScene, InterpolatedBodiesAreDrawnBetweenStepsButHooksSeeTheSteppedPose) {
  // High enough that more than a second of falling needs no ground, and a falling body has a
  // different pose at each step.
  Object* box = Box("Crate", Vec3(0, 50, 0), Vec3(1, 1, 1), 1);
  auto* rb = box->GetComponent<Rigidbody>();
  rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
  auto* watcher = box->AddComponent<PoseWatcher>();
  Run(1);
  int between = 0;
  for (int frame = 0; frame < 12; ++frame) {
    world().RunFrames(1);
    // After a frame the drawn pose stands: the interpolated one.
    const float drawn = Y(box);
    EXPECT_NEAR(drawn, rb->interpolatedPosition().y, 1e-4f);
    // Counts frames whose drawn height differs from the last stepped one. Without interpolation
    // the two would be equal in all of them.
    if (std::fabs(drawn - rb->position().y) > 1e-4f) ++between;
  }
  EXPECT_GT(between, 0) << "at 60 frames and 50 steps a second most frames fall between steps";
  // Guards the next check, since a watcher that did not run would report a gap of 0.
  EXPECT_GT(watcher->ticks, 0);
  EXPECT_LT(watcher->worstGap, 1e-4f) << "ticks see the stepped pose, not the drawn one";
  // The next frame starts by putting the stepped pose back.
  world().GetSystem<PhysicsWorld>()->BeginFrame();
  EXPECT_NEAR(Y(box), rb->position().y, 1e-4f);
}

TEST_F(PhysicsScene, ForcesAndConstraintsMoveBodiesAsAsked) {
  Object* a = Box("A", Vec3(0, 0, 0), Vec3(1, 1, 1), 2);
  Object* b = Box("B", Vec3(10, 0, 0), Vec3(1, 1, 1), 2);
  auto* ra = a->GetComponent<Rigidbody>();
  auto* rb = b->GetComponent<Rigidbody>();
  ra->SetUseGravity(false);
  rb->SetUseGravity(false);
  rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
  // Lets the world take up both bodies with their settings before forces are added.
  world().RunFrames(1);
  ra->AddForce(Vec3(4, 0, 0), ForceMode::Impulse);  // 2 m/s on 2 kg
  // A velocity change does not depend on mass: the 1 along z arrives as 1 m/s on 2 kg, while the 3
  // along y is held back by the constraint.
  rb->AddForce(Vec3(0, 3, 1), ForceMode::VelocityChange);
  rb->AddTorque(Vec3(0, 0, 50), ForceMode::Impulse);
  world().RunFrames(1);
  EXPECT_NEAR(ra->velocity().x, 2.0f, 1e-3f);
  EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-4f) << "frozen axis";
  EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-3f);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.0f, 1e-4f) << "frozen rotation";
  // A push off-centre spins the body.
  ra->AddForceAtPosition(Vec3(0, 0, 4), ra->worldCenterOfMass() + Vec3(0.5f, 0, 0), ForceMode::Impulse);
  world().RunFrames(2);
  // An impulse of 4 at an arm of 0.5 is an angular impulse of 2. A 2 kg cube of 1 m has an inertia
  // of 1/3, so it spins at about 6 rad/s, in the negative sense about y, hence the absolute value.
  EXPECT_GT(std::fabs(ra->angularVelocity().y), 1.0f);
  const Vec3 edge = ra->worldCenterOfMass() + Vec3(0.5f, 0, 0);
  // The velocity of a point on a rigid body is that of its centre plus the spin crossed with the
  // offset from the centre.
  const Vec3 expected = ra->velocity() + glm::cross(ra->angularVelocity(), edge - ra->worldCenterOfMass());
  EXPECT_LT(glm::length(ra->GetPointVelocity(edge) - expected), 1e-3f);
}

TEST_F(PhysicsScene, CentreOfMassSetBeforeTheBodyIsLiveIsKeptAndMovesTheBalance) {
  Ground();
  // A plank on a narrow post: with its weight over the post it balances, otherwise it tips.
  Box("Post", Vec3(0, 0.5f, 0), Vec3(0.2f, 1, 0.2f), 0);
  Object* plank = world().CreateObject("Plank");
  // Inactive while it is put together, so the centre of mass is set before the physics has the
  // body and must survive its creation.
  plank->SetActive(false);
  plank->transform().SetLocalPosition(Vec3(1.5f, 1.1f, 0));
  plank->AddComponent<BoxCollider>()->SetSize(Vec3(4, 0.2f, 0.5f));
  auto* rb = plank->AddComponent<Rigidbody>();
  // The plank's middle is at x = 1.5, so -1.5 in its own space puts the weight at x = 0, over the
  // post.
  rb->SetCenterOfMass(Vec3(-1.5f, 0, 0));
  plank->SetActive(true);
  Run(2);
  EXPECT_NEAR(rb->centerOfMass().x, -1.5f, 1e-5f);
  // The post's top at 1 plus half the plank's thickness of 0.2 is 1.1.
  EXPECT_NEAR(plank->transform().position().y, 1.1f, 0.05f) << "balanced on the post";
  rb->ResetCenterOfMass();
  // The balanced plank may have gone to sleep, and a sleeping body would not start to tip.
  rb->WakeUp();
  Run(2);
  // Back at the middle of its box, which hangs at x = 1.5, far outside the post's edge at 0.1.
  EXPECT_NEAR(rb->centerOfMass().x, 0.0f, 1e-5f);
  EXPECT_LT(plank->transform().position().y, 0.8f) << "the middle hangs past the post and the plank tips";
}

TEST_F(PhysicsScene, DragSlowsABodyByTheStepRule) {
  Object* o = Box("Puck", Vec3(0, 0, 0), Vec3(1, 1, 1), 1);
  auto* rb = o->GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetDrag(1);
  rb->SetVelocity(Vec3(10, 0, 0));
  const int64_t before = world().GetSystem<PhysicsWorld>()->stepCount();
  Run(1);
  // The steps are counted and not assumed, since a second of frames need not hold exactly 50 of
  // them.
  const int steps = static_cast<int>(world().GetSystem<PhysicsWorld>()->stepCount() - before);
  ASSERT_GT(steps, 40);
  // Each step divides the speed by 1 + drag * 0.02. After 50 steps that leaves 10 / 1.02^50, about
  // 3.7 m/s.
  EXPECT_NEAR(rb->velocity().x, 10 * std::pow(1 / (1 + 0.02f), static_cast<float>(steps)), 0.02f);
}

TEST_F(PhysicsScene, SceneFileBuildsBodiesAndVolumesFromTheirFields) {
  // The volume's box is lifted by its centre, so it spans y = 0.5 to 2.5. The capsule comes to
  // rest with its top at 0.6 and so still reaches into it.
  LoadScene("PhysicsFields", R"({"objects": [
    {"name": "Ground", "layer": "Terrain", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [20, 1, 20], "material": "Rubber"}]},
    {"name": "Bed", "position": [0, 1, 0],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3], "center": [0, 0.5, 0]},
                    {"type": "PhysicsProbe"}]},
    {"name": "Crate", "tag": "PlayerPrefToDisable", "layer": "Cargo", "position": [0, 3, 0],
     "components": [{"type": "Rigidbody", "mass": 45, "angularDrag": 0.1, "interpolation": 1,
                     "constraints": 112, "sleepThreshold": 0.01},
                    {"type": "CapsuleCollider", "radius": 0.3, "height": 1.2, "direction": 2}]}
  ]})");
  Run(3);
  Object* crate = world().Find("Crate");
  ASSERT_NE(crate, nullptr);
  auto* rb = crate->GetComponent<Rigidbody>();
  EXPECT_EQ(rb->mass(), 45);
  EXPECT_EQ(rb->interpolation(), RigidbodyInterpolation::Interpolate);
  // Lying along z, the capsule touches the ground with its side, so its centre is one radius up.
  EXPECT_NEAR(crate->transform().position().y, 0.3f, 0.03f) << "a capsule along z lies on its side";
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0, 1e-5f);
  auto* probe = world().Find("Bed")->GetComponent<PhysicsProbe>();
  // Fatal, because the first event is read on the next line.
  ASSERT_EQ(probe->Count(true), 1);
  EXPECT_TRUE(probe->triggers[0].other->object().CompareTag("PlayerPrefToDisable"));
  // The material given by name in the file has to reach the collider as its friction value.
  EXPECT_NEAR(world().Find("Ground")->GetComponent<BoxCollider>()->sharedMaterial().friction, 0.9f, 1e-5f);
}

TEST_F(PhysicsScene, ExactMeshOnADynamicBodyIsLeftOutWithALogLine) {
  Object* o = world().CreateObject("Thing");
  auto* mesh = o->AddComponent<MeshCollider>();
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  mesh->triangles = {0, 1, 2};
  o->AddComponent<Rigidbody>();
  Run(0.1);
  EXPECT_TRUE(Log::Contains("cannot move with a dynamic body"));
  RaycastHit hit;
  // The ray passes through the triangle's area and reaches down to y = -15, so even a mesh that
  // had begun to fall would be hit if it were in the world.
  EXPECT_FALSE(Physics::Raycast(Vec3(0.2f, 5, 0.2f), Vec3(0, -1, 0), 20, LayerMask::kEverything, hit));
}

}  // namespace

// A mass the solver cannot work with, read from a scene file: the scene still loads, one log line
// names the object and its mass, and the body weighs the default 1 kg, so it falls, rests and is
// pushed like any other crate instead of weighing nothing, everything or NaN.
struct BadMass {
  const char* text;  // as the scene file writes it
  // The value as the log prints it. The space at the end makes it match the whole number: "-1 " is
  // not found in a line about -1.5.
  const char* logged;
};

class BadMassFromAFile : public PhysicsScene, public ::testing::WithParamInterface<BadMass> {};

TEST_P(BadMassFromAFile, IsLoggedWithTheObjectAndReplacedByTheDefault) {
  LoadScene("BadMass", std::string(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
    {"name": "Crate", "position": [0, 2, 0],
     "components": [{"type": "Rigidbody", "mass": )") +
                           GetParam().text + R"(}, {"type": "BoxCollider"}]},
    {"name": "Pusher", "position": [-3, 0.5, 0],
     "components": [{"type": "Rigidbody", "mass": 1, "constraints": 116}, {"type": "BoxCollider"}]}
  ]})");
  Object* crate = world().Find("Crate");
  ASSERT_NE(crate, nullptr);
  auto* rb = crate->GetComponent<Rigidbody>();
  // Checked before any frame is run, so the loading itself has to find the bad mass and log it.
  EXPECT_TRUE(Log::Contains(std::string("Rigidbody on Crate: mass ") + GetParam().logged))
      << (Log::Captured().empty() ? "(no log line)" : Log::Captured().back());
  EXPECT_EQ(rb->mass(), 1.0f);
  Run(2);
  EXPECT_NEAR(Y(crate), 0.5f, 0.03f) << "it falls and rests on the ground";
  // A body of the same mass pushed into it moves it, as one of 1 kg is moved.
  world().Find("Pusher")->GetComponent<Rigidbody>()->SetVelocity(Vec3(4, 0, 0));
  // The pusher covers the 2 m between its face at -2.5 and the crate's at -0.5 before it hits.
  Run(1);
  EXPECT_GT(crate->transform().position().x, 0.3f);
  // An infinite position would pass the comparison above.
  EXPECT_TRUE(std::isfinite(crate->transform().position().x));
  size_t lines = 0;
  // A match adds 1 and other lines add 0; three seconds of steps have run since the load.
  for (const std::string& l : Log::Captured()) lines += l.find("Rigidbody on Crate") != std::string::npos;
  EXPECT_EQ(lines, 1u) << "said once, not every step";
}

// Zero, a negative mass and negative zero are refused, and so are 1e30 and 3e38, although both are
// finite numbers in a float.
INSTANTIATE_TEST_SUITE_P(Masses, BadMassFromAFile,
                         ::testing::Values(BadMass{"0", "0 "}, BadMass{"-1", "-1 "}, BadMass{"-0.0", "-0 "},
                                           BadMass{"1e30", "1e+30 "}, BadMass{"3e38", "3e+38 "}));

TEST_F(PhysicsScene, MassMadeUnusableByCodeOrAutomationIsReplacedOnce) {
  Ground();
  Object* box = Box("Crate", Vec3(0, 2, 0), Vec3(1, 1, 1), 10);
  Run(0.1);
  auto* rb = box->GetComponent<Rigidbody>();
  // Not a number compares false with everything, so it needs a test of its own beside zero and
  // negative infinity.
  for (float bad : {0.0f, std::nanf(""), -INFINITY}) {
    // Cleared on each round, so every bad value has to bring a log line of its own.
    Log::ClearCaptured();
    rb->SetMass(bad);
    Run(0.1);
    EXPECT_TRUE(Log::Contains("Rigidbody on Crate: mass")) << bad;
    EXPECT_EQ(rb->mass(), 1.0f) << bad;
  }
  Run(2);
  // The body has been through all three bad masses and must still fall and rest as usual.
  EXPECT_NEAR(Y(box), 0.5f, 0.03f);
  rb->SetMass(25);
  Log::ClearCaptured();
  Run(0.1);
  EXPECT_EQ(rb->mass(), 25.0f) << "a usable mass is left alone";
  EXPECT_FALSE(Log::Contains("Rigidbody on"));
}
